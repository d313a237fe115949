#pragma once
// A bot's hands: arrow keys held towards one side, or a thumb dragging across the screen the way
// the steering reads a drag. Only what the game's own input sees; nothing here reads the road.

#include "platform/math/Math.h"

namespace sq
{
class InputState;
}

class Gameplay;

class BotInput
{
public:
    // Holds the left (-1) or right (+1) arrow key, or neither (0); only changes are sent.
    void Hold(sq::InputState& input, int direction);
    // Moves the pointer so that the character heads for `target` across the road; the first call
    // only touches down at the middle of the screen.
    void Drag(sq::InputState& input, Gameplay& game, float target);
    // Lets go of keys and pointer.
    void Release(sq::InputState& input);

private:
    int m_held = 0; // -1 left, +1 right, 0 none
    bool m_dragging = false;
    sq::Vector2 m_pointer{0.0f};
};
