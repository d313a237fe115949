#pragma once
// Something that feeds events into the frame's InputState: the desktop window, a replayed script.

namespace sq
{
class InputState;

class InputSource
{
public:
    virtual ~InputSource() = default;
    // Called once per frame, after InputState::BeginFrame() and before the game reads input.
    virtual void Feed(long frame, InputState& input) = 0;
};
} // namespace sq
