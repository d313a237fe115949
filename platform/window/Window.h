#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context through libepoxy. Where there is no
// display, SDL_VIDEODRIVER=offscreen still gives a context (through EGL) for tests and screenshots.
//
// Per frame: PollEvents (or Feed) turns SDL events into InputState events, the renderer draws,
// Present() swaps and waits out the rest of the frame at the target rate (60 fps by default).
// Escape and closing the window raise QuitRequested(); F11 switches fullscreen; minimising or losing focus
// pauses, and restoring or regaining it resumes.

#include "platform/input/InputSource.h"
#include "platform/math/Math.h"
#include "platform/window/FramePacer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

namespace sq
{
class InputState;

struct PixelSize
{
    int width = 0;
    int height = 0;
};

// 8-bit RGBA, rows from the top of the image down (the order image files use).
struct RgbaImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

class Window : public InputSource
{
public:
    // Called with true when the window is minimised or loses focus, false when it comes back.
    using PauseHandler = std::function<void(bool paused)>;

    Window() = default;
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False when nothing can show a window: no DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER.
    static bool DisplayAvailable();

    // Creates the window and its GL context and makes it current. On failure returns false and
    // Error() says why ("no display" when DisplayAvailable() is false).
    bool Open(const std::string& title, int widthPixels, int heightPixels, bool fullscreen);
    // True when the window asks for an OpenGL ES 3 context instead of desktop GL.
    static bool UsesOpenGlEs();
    void Close();
    bool IsOpen() const { return m_window != nullptr; }
    const std::string& Error() const { return m_error; }

    // Drains the SDL event queue into `input` and keeps its screen size equal to Size().
    void PollEvents(InputState& input);
    void Feed(long frame, InputState& input) override { PollEvents(input); }

    bool Fullscreen() const;
    // Desktop-sized fullscreen, or back to the window.
    void SetFullscreen(bool on);

    bool QuitRequested() const { return m_quitRequested; }
    bool Paused() const { return m_minimized || m_focusLost; }
    void SetPauseHandler(PauseHandler handler) { m_onPause = std::move(handler); }

    // Clears colour, depth and stencil of the default framebuffer.
    void Clear(const Color& color);
    // Swaps buffers, then waits for the next frame slot. As with a swap chain, the driver may
    // still be drawing a presented frame while the next one is made, but no more than one: each
    // frame ends with a fence, and Present first waits for the previous frame's fence. The fence
    // also sends the frame to the driver, which the offscreen driver's swap alone does not.
    void Present();
    // Waits until the driver has carried out every command so far, the frame in flight included.
    void Finish();
    // Presented frames the driver has reported drawn, each through its own fence.
    long FramesDrawn() const { return m_framesDrawn; }
    void SetTargetFps(int fps) { m_pacer.SetTargetFps(fps); }
    int TargetFps() const { return m_pacer.TargetFps(); }

    // Drawable size in pixels (may exceed the window size on high-density screens).
    PixelSize Size() const;
    // The default framebuffer's back buffer as RGBA8; read before Present(), which leaves the back
    // buffer undefined.
    RgbaImage ReadPixels() const;

    // The OpenGL driver's name ("llvmpipe (LLVM 15.0.6, 256 bits)"); true for a software one.
    std::string RendererName() const;
    bool SoftwareRenderer() const;

    SDL_Window* Handle() const { return m_window; }
    void* GlContext() const { return m_context; }

private:
    void UpdatePaused(bool minimized, bool focusLost);
    void AwaitFrameInFlight();
    Vector2 MouseToPixels(int x, int y) const;

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_videoInitialised = false;
    std::string m_error;
    bool m_quitRequested = false;
    bool m_minimized = false;
    bool m_focusLost = false;
    bool m_fingerDown = false;
    std::int64_t m_primaryFinger = 0;
    PauseHandler m_onPause;
    FramePacer m_pacer;
    void* m_frameFence = nullptr; // the GLsync of the frame in flight
    long m_framesDrawn = 0;
};
} // namespace sq
