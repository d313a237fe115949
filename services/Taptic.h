#pragma once
// The haptics the game calls, one operation per kind of feedback. Nothing happens while
// `tapticOn` is false or while the player has switched vibration off in the settings.

#include "platform/scene/PerWorld.h"

class Taptic
{
public:
    static inline const sq::PerWorld<bool> tapticOn{true};

    static void Selection();
    static void Light();
    static void Medium();
    static void Heavy();
    static void Success();
    static void Warning();
    static void Failure();
    static void Vibrate();
    // The platform's own default vibration.
    static void Default();
    // Readies the platform's vibrator state before the run, so feedback on a hit allocates nothing.
    static void Prepare();

private:
    static bool Allowed();
};
