#pragma once
// The screens of the game. Each name is the name of the screen scene it stands for.

#include <cstdint>

enum class SceneID : int32_t
{
    Main = 0,
    Gameplay = 1,
    Home = 2,
    Result = 3,
    RewardSkin = 4,
    ChestRoom = 5,
    Settings = 6,
    Shop = 7
};

// The screen scene's name; null for a value outside the enumeration.
inline const char* SceneName(SceneID id)
{
    switch (id)
    {
    case SceneID::Main:
        return "Main";
    case SceneID::Gameplay:
        return "Gameplay";
    case SceneID::Home:
        return "Home";
    case SceneID::Result:
        return "Result";
    case SceneID::RewardSkin:
        return "RewardSkin";
    case SceneID::ChestRoom:
        return "ChestRoom";
    case SceneID::Settings:
        return "Settings";
    case SceneID::Shop:
        return "Shop";
    }
    return nullptr;
}
