#include "level/EnvironmentTheme.h"

const char* EnvironmentThemeName(EnvironmentTheme theme)
{
    switch (theme)
    {
    case EnvironmentTheme::BlueCity:
        return "BlueCity";
    case EnvironmentTheme::PurpleCity:
        return "PurpleCity";
    case EnvironmentTheme::Abstract:
        return "Abstract";
    case EnvironmentTheme::ConeAbstract:
        return "ConeAbstract";
    case EnvironmentTheme::Water:
        return "Water";
    }
    return "?";
}
