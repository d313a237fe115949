#pragma once
// A timed change of the scene fog distances: over `seconds` of game time a value v runs from 0 to
// 1 with OutQuad easing, and every frame the fog start and end become lerp(current, target, v).
// Because each step starts from the distances as they are, anything else moving the fog at the
// same time is blended in rather than overwritten, and the last step lands on the targets.

#include "platform/routine/Routine.h"

namespace sq
{
class Component;
class World;
} // namespace sq

class FogTransition
{
public:
    // Runs on `owner`'s object and stops with it.
    static sq::RoutineHandle Start(sq::Component& owner, float seconds, float targetStart, float targetEnd);

    static float OutQuad(float x) { return x * (2.0f - x); }

private:
    static sq::Routine Run(sq::World* world, float seconds, float targetStart, float targetEnd);
};
