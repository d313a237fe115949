/*
 * Opens an SDL window with an OpenGL context, turns SDL events into input, and presents frames at
 * a steady rate. Open builds the video subsystem, the window and the context in that order, and
 * Close takes them down in reverse, also after an Open that failed halfway. PollEvents feeds the
 * InputState and keeps the quit, pause and finger flags. Present links the GPU fence with the
 * frame pacer, so at most one presented frame is still being drawn while the next is made. The GL
 * calls need the context that Open made current, so they belong on the thread that opened the
 * window.
 */
#include "platform/window/Window.h"

#include "platform/core/Log.h"
#include "platform/input/InputState.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <epoxy/gl.h>
#include <fmt/format.h>

namespace sq
{
namespace
{
// A variable that exists but is empty counts as not set, so DISPLAY= on the command line is the
// same as having no display.
bool EnvSet(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0';
}

// Returns false and leaves `key` untouched for a key the game does not use, so the caller must
// test the result before reading it.
bool MapKey(SDL_Keycode sym, Key& key)
{
    switch (sym)
    {
    case SDLK_LEFT:
        key = Key::Left;
        return true;
    case SDLK_RIGHT:
        key = Key::Right;
        return true;
    case SDLK_SPACE:
        key = Key::Space;
        return true;
    case SDLK_F3:
        key = Key::F3;
        return true;
    default:
        return false;
    }
}
} // namespace

Window::~Window()
{
    Close();
}

// Looks at the environment alone and contacts no display server. A stale DISPLAY therefore passes
// here, and the failure shows up later in Open as an SDL error.
bool Window::DisplayAvailable()
{
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("SDL_VIDEODRIVER");
}

bool Window::UsesOpenGlEs()
{
#ifdef SQ_GLES
    return true;
#else
    // The comparison is exact and case-sensitive: "es" picks OpenGL ES, while "ES" or an unset
    // variable keeps desktop GL.
    const char* choice = std::getenv("SQUISHLANE_GL");
    return choice && std::string_view(choice) == "es";
#endif
}

bool Window::Open(const std::string& title, int widthPixels, int heightPixels, bool fullscreen)
{
    // Reopening starts from nothing: the old context and window go first, then the flags and the
    // frame count of the last session are reset.
    Close();
    m_error.clear();
    m_quitRequested = false;
    m_minimized = false;
    m_focusLost = false;
    m_fingerDown = false;
    m_framesDrawn = 0;
    // Without this check SDL may pick a driver that fails late or hangs looking for a server.
    if (!DisplayAvailable())
    {
        m_error = "no display";
        return false;
    }
    if (widthPixels <= 0 || heightPixels <= 0)
    {
        m_error = fmt::format("bad window size {}x{}", widthPixels, heightPixels);
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        m_error = fmt::format("cannot start SDL video: {}", SDL_GetError());
        return false;
    }
    // Set only once SDL has started, so Close gives back the video subsystem exactly when this
    // window took it.
    m_videoInitialised = true;

    // Desktop GL 3.3 core, or OpenGL ES 3.0 on a phone (and with SQUISHLANE_GL=es, which lets the
    // ES path be tried on a desktop driver); the renderer's shaders serve both.
    if (UsesOpenGlEs())
    {
        // SDL reads these attributes while it creates the window and the context, so they must all
        // be set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    }
    else
    {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Nothing draws with a stencil, and beside one every depth-only clear keeps its bits, which a
    // software driver does word by word over the whole window, every frame.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, widthPixels,
                                heightPixels, flags);
    if (!m_window)
    {
        // The error text is taken before Close, whose own SDL calls could replace what
        // SDL_GetError reports. Close leaves m_error alone, so the reason is still there after
        // Open returns false.
        m_error = fmt::format("cannot create the window: {}", SDL_GetError());
        Close();
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context)
    {
        m_error = fmt::format("cannot create an OpenGL 3.3 core context: {}", SDL_GetError());
        Close();
        return false;
    }
    if (SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) != 0)
    {
        m_error = fmt::format("cannot make the OpenGL context current: {}", SDL_GetError());
        Close();
        return false;
    }
    // Vsync where offered; the pacer keeps the rate either way.
    SDL_GL_SetSwapInterval(1);

    // The drawable size is asked for again instead of using the requested one: on a high-density
    // screen an 800x600 window may have 1600x1200 pixels, and the viewport must cover them all.
    PixelSize size = Size();
    glViewport(0, 0, size.width, size.height);
    Log::Info(fmt::format("window: {}x{} pixels, OpenGL {} on {}", size.width, size.height,
                          reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    // The schedule starts at the first Present, so the time spent opening the window is not
    // counted as a late frame.
    m_pacer.Reset();
    return true;
}

// The order matters: the fence belongs to the context and is deleted while that still exists, the
// context goes before its window, and the video subsystem goes last. Each handle is cleared as it
// is released, so a second Close, or one after a partial Open, skips what is already gone.
void Window::Close()
{
    if (m_context)
    {
        if (m_frameFence)
        {
            glDeleteSync(static_cast<GLsync>(m_frameFence));
            m_frameFence = nullptr;
        }
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
    }
    if (m_window)
    {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_videoInitialised)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoInitialised = false;
    }
}

bool Window::Fullscreen() const
{
    // SDL's desktop fullscreen flag contains the SDL_WINDOW_FULLSCREEN bit, so this one test
    // covers both kinds of fullscreen.
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::SetFullscreen(bool on)
{
    if (!m_window) return;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(fmt::format("window: cannot switch fullscreen: {}", SDL_GetError()));
}

PixelSize Window::Size() const
{
    // Stays 0x0 while no window is open.
    PixelSize size;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &size.width, &size.height);
    return size;
}

Vector2 Window::MouseToPixels(int x, int y) const
{
    // Mouse events come in window units from the top-left; the engine wants drawable pixels from
    // the bottom-left. Positions are pixel centres.
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(m_window, &windowW, &windowH);
    PixelSize size = Size();
    float sx = windowW > 0 ? static_cast<float>(size.width) / windowW : 1.0f;
    float sy = windowH > 0 ? static_cast<float>(size.height) / windowH : 1.0f;
    // The half pixel moves the position to the pixel's centre before scaling. With a 800x600
    // window on 1600x1200 pixels, the top-left (0, 0) becomes (1, 1199) and the bottom row y = 599
    // becomes 1.
    return {(x + 0.5f) * sx, static_cast<float>(size.height) - (y + 0.5f) * sy};
}

// Two causes share one paused state, and the handler hears only changes of the combined result.
// Minimising and then losing focus calls it once with true; restoring without focus calls nothing;
// regaining focus then calls it with false. The flags are stored first, so Paused() already gives
// the new answer inside the handler.
void Window::UpdatePaused(bool minimized, bool focusLost)
{
    bool was = Paused();
    m_minimized = minimized;
    m_focusLost = focusLost;
    if (Paused() != was && m_onPause) m_onPause(Paused());
}

void Window::PollEvents(InputState& input)
{
    if (!m_window) return;
    PixelSize size = Size();
    input.SetScreenSize(size.width, size.height);
    // Touch positions arrive as fractions of the window from its top-left, so y is flipped: (0.25,
    // 0.75) on 400x800 pixels becomes (100, 200). `size` is captured by reference, so a resize
    // handled in the loop below applies to the touches that follow it.
    auto fingerPixels = [&](float nx, float ny) {
        return Vector2{nx * size.width, (1.0f - ny) * size.height};
    };

    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        switch (e.type)
        {
        case SDL_QUIT:
            m_quitRequested = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE:
                m_quitRequested = true;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            // A hidden window counts as minimised. The focus flag is passed through unchanged,
            // because these events say nothing about it.
            case SDL_WINDOWEVENT_HIDDEN:
                UpdatePaused(true, m_focusLost);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED:
                UpdatePaused(false, m_focusLost);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // The key and button ups for what is held now go to whoever has focus.
                input.ReleaseAll();
                // Forgetting the finger means its later motion and lift are ignored, which matches
                // the release already given to the input.
                m_fingerDown = false;
                UpdatePaused(m_minimized, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                UpdatePaused(m_minimized, false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // All three users of the size are brought up to date together: the touch
                // conversion, the input's screen size and the GL viewport.
                size = Size();
                input.SetScreenSize(size.width, size.height);
                glViewport(0, 0, size.width, size.height);
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            // Auto-repeat is dropped before anything else, so holding F11 switches fullscreen once
            // and a held game key gives one key down.
            if (e.key.repeat) break;
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)
            {
                m_quitRequested = true;
                break;
            }
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11)
            {
                SetFullscreen(!Fullscreen());
                break;
            }
            Key key;
            if (!MapKey(e.key.keysym.sym, key)) break;
            if (e.type == SDL_KEYDOWN)
                input.OnKeyDown(key);
            else
                input.OnKeyUp(key);
            break;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID)
            {
                // Flipped ("natural") scrolling arrives with its signs reversed; multiplying by -1
                // gives the same direction on either setting.
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                input.OnWheel({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
            }
            break;
        // SDL also reports touches as mouse events; those are handled as fingers below.
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && !m_fingerDown)
                input.OnPointerMove(MouseToPixels(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // While a finger steers, the mouse is shut out, so the two cannot both move or release
            // the single pointer.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_fingerDown)
                break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                input.OnPointerDown(MouseToPixels(e.button.x, e.button.y));
            else
                input.OnPointerUp(MouseToPixels(e.button.x, e.button.y));
            break;
        // Only the first finger down steers; others are ignored until it lifts.
        case SDL_FINGERDOWN:
            // The PointerHeld test covers the opposite case: a touch cannot take over a drag that
            // the mouse has already begun.
            if (!m_fingerDown && !input.PointerHeld())
            {
                m_fingerDown = true;
                m_primaryFinger = e.tfinger.fingerId;
                input.OnPointerDown(fingerPixels(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (m_fingerDown && e.tfinger.fingerId == m_primaryFinger)
                input.OnPointerMove(fingerPixels(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            // Another finger lifting does not end the drag, since its id differs from the one
            // stored at touch down.
            if (m_fingerDown && e.tfinger.fingerId == m_primaryFinger)
            {
                m_fingerDown = false;
                input.OnPointerUp(fingerPixels(e.tfinger.x, e.tfinger.y));
            }
            break;
        default:
            break;
        }
    }
}

void Window::Clear(const Color& color)
{
    if (!m_window) return;
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::string Window::RendererName() const
{
    // glGetString may return null, for instance without a current context, and a std::string must
    // not be built from that; the result is then empty.
    const GLubyte* name = m_window ? glGetString(GL_RENDERER) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool Window::SoftwareRenderer() const
{
    std::string name = RendererName();
    // The search is for a case-sensitive part of the name, since drivers add versions and other
    // details around it.
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("Software") != std::string::npos;
}

// Waits in slices of one second and tries again on a timeout, so a slow driver holds the caller
// for as long as it needs. The flush bit makes sure the fence itself reaches the driver; without
// it the wait could go on for ever. The fence is deleted whatever the result, but a failed wait is
// not counted as a drawn frame.
void Window::AwaitFrameInFlight()
{
    if (!m_frameFence) return;
    GLsync fence = static_cast<GLsync>(m_frameFence);
    constexpr GLuint64 SECOND_NS = 1000000000;
    GLenum result = GL_TIMEOUT_EXPIRED;
    while (result == GL_TIMEOUT_EXPIRED)
        result = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, SECOND_NS);
    glDeleteSync(fence);
    m_frameFence = nullptr;
    if (result == GL_WAIT_FAILED)
        Log::Warning("window: waiting for the last frame failed");
    else
        ++m_framesDrawn;
}

void Window::Finish()
{
    if (!m_window) return;
    // Collects the fence first, so the frame in flight is counted in FramesDrawn; glFinish alone
    // would not do that.
    AwaitFrameInFlight();
    glFinish();
}

void Window::Present()
{
    if (!m_window) return;
    // This must come before the new fence is stored, because m_frameFence holds one fence and the
    // older one would be lost. It also means FramesDrawn lags by one until the next Present or
    // Finish.
    AwaitFrameInFlight();
    SDL_GL_SwapWindow(m_window);
    m_frameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Drawing starts now, while the next frame is made.
    glFlush();
    // The performance counter divided by its frequency gives seconds on a steady clock, which is
    // what the pacer expects.
    double now =
        static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    double wait = m_pacer.WaitSeconds(now);
    // The cast drops the fraction of a millisecond: at 60 fps a frame done after 10 ms has about
    // 6.67 ms left and sleeps 6. The loss does not add up, as the pacer measures the next wait
    // against its own schedule.
    if (wait > 0.0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
}

RgbaImage Window::ReadPixels() const
{
    RgbaImage image;
    if (!m_window) return image;
    PixelSize size = Size();
    image.width = size.width;
    image.height = size.height;
    // The cast comes before the multiplication, so the byte count is worked out in size_t and not
    // in int.
    image.pixels.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    if (image.pixels.empty()) return image;

    // The renderer may have its own framebuffer bound for reading, so the binding is saved and put
    // back after the default one is read.
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Alignment 1 makes GL write the rows without padding, which the buffer size and the row flip
    // below depend on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));

    // GL reads bottom row first.
    const std::size_t row = static_cast<std::size_t>(size.width) * 4;
    std::vector<std::uint8_t> swap(row);
    // Swaps rows from the outside in and stops halfway; going the full height would turn the image
    // back again. With 5 rows it swaps 0 with 4 and 1 with 3, and row 2 stays.
    for (int y = 0; y < size.height / 2; ++y)
    {
        std::uint8_t* a = image.pixels.data() + y * row;
        std::uint8_t* b = image.pixels.data() + (size.height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return image;
}
} // namespace sq
