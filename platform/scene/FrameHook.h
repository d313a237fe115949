#pragma once

namespace sq
{
class World;

// An engine system stepped once per frame by the world (tweens, UI input, ...).
class FrameHook
{
public:
    virtual ~FrameHook() = default;
    // Called every frame after routines resume and before LateUpdate.
    virtual void Step(World& world) = 0;
};
} // namespace sq
