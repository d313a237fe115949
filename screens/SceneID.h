#pragma once
// The screens of the game. Each name is the name of the screen scene it stands for.

#include "platform/core/EnumNames.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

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
    constexpr const char* NAMES[] = {"Main",       "Gameplay",  "Home",     "Result",
                                     "RewardSkin", "ChestRoom", "Settings", "Shop"};
    static_assert(std::size(NAMES) == static_cast<size_t>(SceneID::Shop) + 1);
    return sq::EnumName(NAMES, id, nullptr);
}
