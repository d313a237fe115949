/*
 * Lists the game's events, with explicit values from 0 to 5.
 */
#pragma once

enum class GameEvent
{
    OnCoinChange = 0,
    OnLevelChange = 1,
    OnLevelWarmup = 2,
    OnLevelStart = 3,
    OnLevelEnd = 4,
    OnPreviewCoin = 5
};
