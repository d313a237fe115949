#pragma once
// What the level needs from the run that drives it: the running speed, the win, and the character
// it places on the track. The gameplay controller implements it and registers itself as the
// current host while it lives; the level asks for the current host each time, so a level outside
// a run (tools, tests without a host) simply does not move.

#include "platform/scene/HostSlot.h"

namespace sq
{
class Transform;
}

class ILevelHost : public sq::HostSlot<ILevelHost>
{
public:
    virtual ~ILevelHost() = default;

    // Current running speed, track units per second.
    virtual float Speed() const = 0;
    // Called when a new section becomes current, with that section's speed.
    virtual void SetSpeed(float unitsPerSecond) = 0;
    // Called once when the runner passes the end of the last section.
    virtual void Win() = 0;
    // The character's root, placed by the level every frame; null when there is no character.
    virtual sq::Transform* CharacterTransform() = 0;
};
