#pragma once
// The five looks of a level's scenery. The values index each scenery piece's variants.

#include <cstdint>

enum class EnvironmentTheme : int32_t
{
    BlueCity = 0,
    PurpleCity = 1,
    Abstract = 2,
    ConeAbstract = 3,
    Water = 4
};

constexpr int ENVIRONMENT_THEME_COUNT = 5;

const char* EnvironmentThemeName(EnvironmentTheme theme);
