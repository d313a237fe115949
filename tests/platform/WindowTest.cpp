/*
 * Runs the window against SDL's offscreen driver, so real GL drawing and input handling are tested
 * without a display. The fixture opens a small window and pushes made-up SDL events onto the
 * queue; they have no effect until Frame feeds them to the input state, which the tests then
 * inspect. Other tests draw and read pixels back, or use GL queries to follow how presented frames
 * complete. The environment is changed only for the life of a guard object, so the driver choice
 * must be in place before the window opens.
 */
#include "platform/window/Window.h"

#include "platform/input/InputState.h"
#include "platform/render/gl/GlProgram.h"

#include <SDL.h>
#include <cstdlib>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace sq;

namespace
{
// Sets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv
{
public:
    // A null value removes the variable. The old value is copied into a string because the pointer
    // from getenv may go stale once the environment changes.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // An empty m_old means the variable did not exist, so it is removed again rather than set to
    // an empty string.
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

constexpr int W = 64;
constexpr int H = 48;

// ctest-labels: gl
class OffscreenWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Open("test", W, H, false)) << window.Error();
        window.SetTargetFps(0);
        // Drop whatever SDL queued while opening, so each test sees only its own events.
        window.PollEvents(input);
        // Reset after polling, since the poll has already touched the input. Tests then start from
        // the default screen size with nothing held.
        input = InputState();
    }

    void Push(SDL_Event e)
    {
        e.common.timestamp = SDL_GetTicks();
        // SDL copies the event into its queue and returns 1. A result of 0 means a filter dropped
        // it, which would make a later check misleading, so that fails too.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushWindowEvent(Uint8 kind)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window.Handle());
        e.window.event = kind;
        Push(e);
    }
    // The defaults describe the left button of an ordinary mouse. Passing SDL_TOUCH_MOUSEID as the
    // device marks an event that SDL derived from a touch.
    void PushMouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window.Handle());
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    void PushKey(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window.Handle());
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        Push(e);
    }
    // Finger positions are fractions of the window from 0 to 1, with y running down from the top,
    // unlike the pixel positions of mouse events.
    void PushFinger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    // Advances one input frame. Everything pushed since the last call arrives together, so a press
    // and a release meant for different frames need a call between them.
    void Frame()
    {
        input.BeginFrame();
        window.Feed(0, input);
    }

    // Must stay declared before the window: members are built in order and destroyed in reverse,
    // so the driver setting outlives the window.
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    Window window;
    InputState input;
};

struct Rgba
{
    int r, g, b, a;
};

void ExpectPixel(const RgbaImage& img, int x, int y, Rgba want)
{
    // Rows are packed top first at 4 bytes a pixel. The tolerance of 1 covers rounding: 0.5 * 255
    // = 127.5 may be stored as 127 or 128.
    const std::uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * 4;
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    EXPECT_NEAR(p[0], want.r, 1);
    EXPECT_NEAR(p[1], want.g, 1);
    EXPECT_NEAR(p[2], want.b, 1);
    EXPECT_NEAR(p[3], want.a, 1);
}
} // namespace

TEST(Window, NoDisplayIsReportedUpFront)
{
    // All three are cleared so that the result does not depend on the desktop or driver setting of
    // the machine running the test.
    ScopedEnv d("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr), v("SDL_VIDEODRIVER", nullptr);
    EXPECT_FALSE(Window::DisplayAvailable());
    Window window;
    EXPECT_FALSE(window.Open("test", W, H, false));
    EXPECT_EQ(window.Error(), "no display");
    EXPECT_FALSE(window.IsOpen());
}

TEST_F(OffscreenWindow, ClearThenReadPixelsGivesTheColourTopRowFirst)
{
    EXPECT_EQ(window.Size().width, W);
    EXPECT_EQ(window.Size().height, H);
    EXPECT_EQ(input.ScreenWidth(), InputState::DEFAULT_SCREEN_WIDTH);
    Frame();
    EXPECT_EQ(input.ScreenWidth(), W) << "polling hands the window size to the input";
    EXPECT_EQ(input.ScreenHeight(), H);

    window.Clear(Color{0.0f, 0.5f, 1.0f, 1.0f});
    RgbaImage img = window.ReadPixels();
    ASSERT_EQ(img.width, W);
    ASSERT_EQ(img.height, H);
    ASSERT_EQ(img.pixels.size(), size_t(W * H * 4));
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 9)
            ExpectPixel(img, x, y, {0, 128, 255, 255});

    // Paint the bottom quarter red in GL's bottom-up coordinates: it must come back as the last rows.
    glEnable(GL_SCISSOR_TEST);
    // H / 4 is 12, so GL rows 0 to 11 turn red and should come back as image rows 36 to 47. The
    // checks below probe rows 35 and 36, on either side of the edge.
    glScissor(0, 0, W, H / 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    img = window.ReadPixels();
    ExpectPixel(img, 5, 0, {0, 128, 255, 255});
    ExpectPixel(img, 5, H - H / 4 - 1, {0, 128, 255, 255});
    ExpectPixel(img, 5, H - H / 4, {255, 0, 0, 255});
    ExpectPixel(img, W - 1, H - 1, {255, 0, 0, 255});

    window.Present();
    window.Clear(Color{0.2f, 0.2f, 0.2f, 1.0f});
    ExpectPixel(window.ReadPixels(), W / 2, H / 2, {51, 51, 51, 255});
}

// A window frame is presented while the driver may still draw the one before it, as with a
// swap chain; every frame must still be drawn whole, and no more than one may be in flight.
TEST_F(OffscreenWindow, EveryPresentedFrameIsDrawnWholeWithAtMostOneInFlight)
{
    if (Window::UsesOpenGlEs()) GTEST_SKIP() << "OpenGL ES counts no samples";
    // Vertices 0, 1 and 2 land on (-1,-1), (3,-1) and (-1,3). That single triangle covers the
    // whole viewport and needs no vertex buffer.
    const char* vs = R"(#version 330 core
void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }
)";
    const char* fs = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";
    GlProgram fill;
    std::string error;
    ASSERT_TRUE(fill.Build("fill", vs, fs, error)) << error;
    GLuint vao = 0;
    // A core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    constexpr int FRAMES = 12;
    GLuint queries[FRAMES] = {};
    glGenQueries(FRAMES, queries);
    for (int i = 0; i < FRAMES; ++i)
    {
        window.Clear(Color{0.0f, 0.0f, 0.0f, 1.0f});
        // Each frame fills its own number of pixels, so a frame lost or drawn twice shows.
        glEnable(GL_SCISSOR_TEST);
        // Frame 0 fills 64 * 48 = 3072 pixels, frame 1 fills 63 * 46 = 2898 and frame 11 fills 53
        // * 26 = 1378, so no two counts match.
        glScissor(0, 0, W - i, H - 2 * i);
        glBeginQuery(GL_SAMPLES_PASSED, queries[i]);
        fill.Use();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEndQuery(GL_SAMPLES_PASSED);
        glDisable(GL_SCISSOR_TEST);
        window.Present();
        EXPECT_EQ(window.FramesDrawn(), i) << "Present waits for the frame before its own, and for no other";
        if (i == 0) continue;
        GLuint available = 0;
        // Asking for availability does not wait, whereas asking for the result would block until
        // the drawing was done and hide a frame still in flight.
        glGetQueryObjectuiv(queries[i - 1], GL_QUERY_RESULT_AVAILABLE, &available);
        EXPECT_TRUE(available) << "frame " << i - 1 << " is drawn once the next one is presented";
    }
    // No later Present follows to wait for the last frame, so Finish has to bring the count from
    // 11 to 12.
    window.Finish();
    EXPECT_EQ(window.FramesDrawn(), FRAMES);
    for (int i = 0; i < FRAMES; ++i)
    {
        GLuint samples = 0;
        glGetQueryObjectuiv(queries[i], GL_QUERY_RESULT, &samples);
        EXPECT_EQ(samples, static_cast<GLuint>((W - i) * (H - 2 * i))) << "frame " << i;
    }
    glDeleteQueries(FRAMES, queries);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
}

TEST_F(OffscreenWindow, MouseAndKeysBecomeInputEvents)
{
    // SDL's y of 20 counts down from the top. Taking the pixel centre and flipping gives 48 - 20.5
    // = 27.5.
    PushMouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    PushKey(SDL_KEYDOWN, SDLK_LEFT);
    PushKey(SDL_KEYDOWN, SDLK_a); // not a game key
    Frame();
    EXPECT_TRUE(input.PointerPressed());
    EXPECT_TRUE(input.PointerHeld());
    // Pixel centres, flipped to bottom-left origin.
    EXPECT_EQ(input.PointerPixels(), Vector2(10.5f, H - 20.5f));
    EXPECT_TRUE(input.KeyPressed(Key::Left));

    PushKey(SDL_KEYDOWN, SDLK_LEFT, 1); // auto-repeat
    // Neither release may end the left button's hold from the previous frame, nor may the repeated
    // key count as a new press.
    PushMouseButton(SDL_MOUSEBUTTONUP, 3, 4, 0, SDL_BUTTON_RIGHT);
    PushMouseButton(SDL_MOUSEBUTTONUP, 3, 4, SDL_TOUCH_MOUSEID);
    Frame();
    EXPECT_FALSE(input.KeyPressed(Key::Left));
    EXPECT_TRUE(input.KeyHeld(Key::Left));
    EXPECT_TRUE(input.PointerHeld()) << "right button and touch-made mouse events are ignored";

    // The top row, y = 0, becomes 47.5 after the flip. The release also carries its own position,
    // with no motion event before it.
    PushMouseButton(SDL_MOUSEBUTTONUP, 30, 0);
    PushKey(SDL_KEYUP, SDLK_LEFT);
    PushKey(SDL_KEYDOWN, SDLK_SPACE);
    Frame();
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_EQ(input.PointerPixels(), Vector2(30.5f, H - 0.5f));
    EXPECT_TRUE(input.KeyReleased(Key::Left));
    EXPECT_TRUE(input.KeyPressed(Key::Space));
    EXPECT_FALSE(window.QuitRequested());

    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    Frame();
    EXPECT_TRUE(window.QuitRequested());
}

TEST_F(OffscreenWindow, FirstFingerIsThePointer)
{
    // Finger 7 goes down first and owns the pointer. Finger 8 arrives and moves in the same frame,
    // yet neither the count nor the position may reflect it.
    PushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.25f);
    PushFinger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
    PushFinger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
    Frame();
    EXPECT_TRUE(input.PointerPressed());
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.PointerNormalized(), Vector2(0.25f, 0.75f));

    PushFinger(SDL_FINGERUP, 8, 0.8f, 0.8f);
    PushFinger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(input.PointerHeld()) << "the second finger lifting does not release";
    EXPECT_EQ(input.PointerNormalized(), Vector2(0.5f, 0.5f));

    // Lifting at the top edge, y = 0, gives 1 after the flip, so the position in the release event
    // itself must be taken.
    PushFinger(SDL_FINGERUP, 7, 0.5f, 0.0f);
    Frame();
    EXPECT_TRUE(input.PointerReleased());
    EXPECT_EQ(input.PointerNormalized(), Vector2(0.5f, 1.0f));
}

TEST_F(OffscreenWindow, MinimiseAndFocusLossPauseAndRestoreResumes)
{
    // Records each notification in order, so the final comparison catches repeated calls as well
    // as wrong ones.
    std::vector<bool> calls;
    window.SetPauseHandler([&](bool paused) { calls.push_back(paused); });

    PushMouseButton(SDL_MOUSEBUTTONDOWN, 1, 1);
    PushKey(SDL_KEYDOWN, SDLK_RIGHT);
    Frame();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_TRUE(window.Paused());
    EXPECT_TRUE(input.PointerReleased()) << "held input is let go when focus leaves";
    EXPECT_TRUE(input.KeyReleased(Key::Right));

    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED); // already paused: no second call
    // Focus loss and minimising are separate reasons to pause. Regaining focus clears just one of
    // them, so the window stays paused until it is restored.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_TRUE(window.Paused()) << "still minimised";
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Frame();
    EXPECT_FALSE(window.Paused());
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));

    EXPECT_FALSE(window.QuitRequested());
    // A close event on the window is enough to request quitting; no separate SDL_QUIT is pushed.
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Frame();
    EXPECT_TRUE(window.QuitRequested());
}
