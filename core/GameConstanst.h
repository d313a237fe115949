/*
 * Holds compile-time numbers and strings shared by the game; there is no state and nothing to
 * initialise.
 */
#pragma once
// Game-wide constants.

#include <string_view>

struct GameConstanst
{
    static constexpr int Gameplay = 8;
    static constexpr int Player = 9;
    static constexpr int Element = 10;
    static constexpr int Obstacle = 11;
    static constexpr int UILayer = 5;
    static constexpr std::string_view ObstacleTag = "Obstacle";
    // The near and far pairs hold equal values, 80 and 150, so switching between them has no
    // effect until one pair is edited.
    static constexpr float FogStartDistanceNear = 80.0f;
    static constexpr float FogEndDistanceNear = 150.0f;
    static constexpr float FogStartDistanceFar = 80.0f;
    static constexpr float FogEndDistanceFar = 150.0f;
    static constexpr float FlyHeight = 5.0f;
    static constexpr float StartPosition = 6.0f;
    static constexpr int COIN_MUL_VALUE = 5;
    static constexpr float START_JUMP_VELOCITY = 10.5f;
    static constexpr float JUMP_GRAVITY = 16.0f;
    // Defaults of two deployment settings ("storeHost", "privacyPolicy" launch options).
    static constexpr std::string_view STORE_HOST = "play.google.com";
    static constexpr std::string_view PRIVACY_POLICY_ADDRESS = "https://vastrel.games/squishlane/privacy";
};
