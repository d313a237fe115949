#pragma once
// The input the game reads each frame: the primary pointer (left mouse button or first finger), its
// position, the mouse wheel, and the Left, Right, Space and F3 (debug overlay) keys. Positions follow the
// engine convention: pixels and normalised 0..1 with the origin at the bottom-left of the screen and y up.
//
// Frame edges: the loop calls BeginFrame() at the start of each frame, which clears the
// pressed/released flags; the sources (window events, a replayed script) then call the On* event
// operations, and the game reads the result. A press and a release inside one frame leave both
// edges set and the pointer not held.

#include "platform/math/Math.h"

#include <array>

namespace sq
{
enum class Key
{
    Left,
    Right,
    Space,
    F3,
};
constexpr int KEY_COUNT = 4;

class InputState
{
public:
    static constexpr int DEFAULT_SCREEN_WIDTH = 1280;
    static constexpr int DEFAULT_SCREEN_HEIGHT = 720;

    void BeginFrame();

    // --- Reading (the game) ---
    bool PointerHeld() const { return m_pointerHeld; }         // like GetMouseButton(0)
    bool PointerPressed() const { return m_pointerPressed; }   // went down this frame
    bool PointerReleased() const { return m_pointerReleased; } // went up this frame
    Vector2 PointerPixels() const { return m_pointerPixels; }  // last known position, even when not held
    Vector2 PointerNormalized() const;
    int TouchCount() const { return m_pointerHeld ? 1 : 0; }
    // Wheel steps this frame: positive away from the user (up) or to the right.
    Vector2 WheelSteps() const { return m_wheel; }

    bool KeyHeld(Key key) const { return m_keys[Index(key)].held; }
    bool KeyPressed(Key key) const { return m_keys[Index(key)].pressed; }
    bool KeyReleased(Key key) const { return m_keys[Index(key)].released; }

    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }
    // Sizes below 1 pixel are raised to 1 so that normalising never divides by zero.
    void SetScreenSize(int widthPixels, int heightPixels);
    Vector2 PixelsFromNormalized(Vector2 normalized) const;

    // --- Events (the sources) ---
    // A down while already held, or an up while not held, changes only the position: a second
    // finger or a key repeat must not fake a new press.
    void OnPointerDown(Vector2 pixels);
    void OnPointerMove(Vector2 pixels);
    void OnPointerUp(Vector2 pixels);
    void OnPointerUp() { OnPointerUp(m_pointerPixels); }
    void OnWheel(Vector2 steps) { m_wheel = m_wheel + steps; }
    void OnKeyDown(Key key);
    void OnKeyUp(Key key);
    // Focus went elsewhere: the matching up events may never arrive, so release everything now.
    void ReleaseAll();

private:
    struct KeyState
    {
        bool held = false;
        bool pressed = false;
        bool released = false;
    };
    static int Index(Key key) { return static_cast<int>(key); }

    bool m_pointerHeld = false;
    bool m_pointerPressed = false;
    bool m_pointerReleased = false;
    Vector2 m_pointerPixels{0.0f, 0.0f};
    Vector2 m_wheel{0.0f, 0.0f};
    std::array<KeyState, KEY_COUNT> m_keys{};
    int m_screenWidth = DEFAULT_SCREEN_WIDTH;
    int m_screenHeight = DEFAULT_SCREEN_HEIGHT;
};
} // namespace sq
