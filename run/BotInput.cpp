/*
 * Turns a bot's steering decisions into key and pointer events. It remembers which key is held and
 * whether a drag is under way, so presses and releases stay paired as long as the same input is
 * passed each time.
 */
#include "run/BotInput.h"

#include "platform/input/InputState.h"
#include "platform/render/Renderers.h"
#include "player/Character.h"
#include "run/Gameplay.h"

#include <algorithm>
#include <cmath>

using namespace sq;

void BotInput::Hold(InputState& input, int direction)
{
    // Events are sent only on a change, and the old key goes up before the new one goes down.
    if (direction == m_held) return;
    if (m_held < 0) input.OnKeyUp(Key::Left);
    if (m_held > 0) input.OnKeyUp(Key::Right);
    if (direction < 0) input.OnKeyDown(Key::Left);
    if (direction > 0) input.OnKeyDown(Key::Right);
    m_held = direction;
}

void BotInput::Release(InputState& input)
{
    Hold(input, 0);
    if (m_dragging) input.OnPointerUp();
    m_dragging = false;
}

void BotInput::Drag(InputState& input, Gameplay& game, float target)
{
    Character* c = game.GetCharacter();
    Camera* camera = game.GetCamera() ? game.GetCamera() : Camera::Main();
    if (!c || !camera) return;
    const Vector2 screen = input.PixelsFromNormalized({1.0f, 1.0f});
    if (!m_dragging)
    {
        // The first call only presses, at the screen centre; movement starts with the next call.
        m_pointer = 0.5f * screen;
        input.OnPointerDown(m_pointer);
        m_dragging = true;
        return;
    }
    // How far the drag's target moves per pixel here, through the camera as the steering maps it.
    const float a = camera->ScreenToWorldPoint({m_pointer.x, m_pointer.y, Character::TOUCH_DEPTH}).x;
    const float b = camera->ScreenToWorldPoint({m_pointer.x + 100.0f, m_pointer.y, Character::TOUCH_DEPTH}).x;
    // At 0.01 units per pixel with 1 unit left to go, the pointer moves 0.5 * 1 / 0.01 = 50
    // pixels.
    const float perPixel = (b - a) / 100.0f * Character::DRAG_GAIN;
    if (std::fabs(perPixel) < 1e-5f) return;
    // Half the remaining way each frame, like a thumb chasing a spot.
    m_pointer.x = std::clamp(m_pointer.x + 0.5f * (target - c->num) / perPixel, 0.0f, screen.x);
    input.OnPointerMove(m_pointer);
}
