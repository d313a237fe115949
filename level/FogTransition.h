#pragma once
// A timed change of the scene fog distances: a value tween v from 0 to 1 over `seconds` of game
// time (default easing), and on every step the fog start and end become lerp(current, target, v).
// Because each step starts from the distances as they are, anything else moving the fog at the
// same time is blended in rather than overwritten, and the last step lands on the targets.

#include "platform/tween/Tween.h"

namespace sq
{
class Component;
}

class FogTransition
{
public:
    // Bound to `owner`: dropped when it is destroyed.
    static sq::Tween Start(sq::Component& owner, float seconds, float targetStart, float targetEnd);
};
