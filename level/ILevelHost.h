#pragma once
// What the level needs from the run that drives it: the running speed, the win, and the character
// it places on the track. The gameplay controller implements it and registers itself as the
// current host while it lives; the level asks for the current host each time, so a level outside
// a run (tools, tests without a host) simply does not move.

#include "platform/scene/PerWorld.h"

namespace sq
{
class Transform;
}

class ILevelHost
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

    static ILevelHost* Current() { return s_current; }
    // The controller registers itself when created...
    static void SetCurrent(ILevelHost* host) { s_current = host; }
    // ...and clears itself when destroyed (a newer host stays registered).
    static void ClearCurrent(ILevelHost* host)
    {
        if (s_current == host) s_current = nullptr;
    }

private:
    static inline const sq::PerWorld<ILevelHost*> s_current{nullptr};
};
