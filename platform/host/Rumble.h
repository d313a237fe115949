#pragma once
// A vibration motor the desktop host can drive: a game controller's rumble.

#include <cstdint>

namespace sq
{
class Rumble
{
public:
    virtual ~Rumble() = default;
    // Called to run the motors at `strength` (0 to 1) for `ms`, replacing what runs; false when
    // there is no device to run.
    virtual bool Start(float strength, uint32_t ms) = 0;
    // Called to stop the motors at once.
    virtual void Stop() = 0;
};
} // namespace sq
