/*
 * Turns input events into per-frame state. BeginFrame clears the edges, then the On* methods set
 * them again as held states change, so it must run before the frame's events arrive.
 */
#include "platform/input/InputState.h"

#include <algorithm>

namespace sq
{
void InputState::BeginFrame()
{
    // Held flags and the position carry over; the wheel is zeroed because OnWheel adds up steps.
    m_pointerPressed = false;
    m_pointerReleased = false;
    m_wheel = {0.0f, 0.0f};
    for (KeyState& k : m_keys)
    {
        k.pressed = false;
        k.released = false;
    }
}

Vector2 InputState::PointerNormalized() const
{
    return {m_pointerPixels.x / static_cast<float>(m_screenWidth),
            m_pointerPixels.y / static_cast<float>(m_screenHeight)};
}

void InputState::SetScreenSize(int widthPixels, int heightPixels)
{
    m_screenWidth = std::max(1, widthPixels);
    m_screenHeight = std::max(1, heightPixels);
}

Vector2 InputState::PixelsFromNormalized(Vector2 normalized) const
{
    return {normalized.x * static_cast<float>(m_screenWidth),
            normalized.y * static_cast<float>(m_screenHeight)};
}

void InputState::OnPointerDown(Vector2 pixels)
{
    m_pointerPixels = pixels;
    if (m_pointerHeld) return;
    m_pointerHeld = true;
    m_pointerPressed = true;
}

void InputState::OnPointerMove(Vector2 pixels)
{
    m_pointerPixels = pixels;
}

void InputState::OnPointerUp(Vector2 pixels)
{
    m_pointerPixels = pixels;
    // The position is already stored, so an up without a press still moves the pointer but raises
    // no release edge.
    if (!m_pointerHeld) return;
    m_pointerHeld = false;
    m_pointerReleased = true;
}

void InputState::OnKeyDown(Key key)
{
    KeyState& k = m_keys[Index(key)];
    if (k.held) return;
    k.held = true;
    k.pressed = true;
}

void InputState::OnKeyUp(Key key)
{
    KeyState& k = m_keys[Index(key)];
    if (!k.held) return;
    k.held = false;
    k.released = true;
}

// Goes through the ordinary up events, so only what was held gets a release edge. The cast needs
// Key values to run from 0 to KEY_COUNT - 1.
void InputState::ReleaseAll()
{
    OnPointerUp();
    for (int i = 0; i < KEY_COUNT; ++i)
        OnKeyUp(static_cast<Key>(i));
}
} // namespace sq
