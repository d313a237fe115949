/*
 * Sends pointer, key and screen size events straight to an InputState and checks the held state,
 * edges, touch count and positions that follow. BeginFrame drops the edges of the frame before and
 * keeps what is held, and events after it make new edges. Where a test sends events before
 * BeginFrame, it wants to enter the frame with something already held and no edge left over.
 */
#include "platform/input/InputState.h"

#include <gtest/gtest.h>

using namespace sq;

namespace
{
// Filled by position in the tests, so the order of the fields matters: {true, true, false, 1} is a
// fresh press with one touch.
struct PointerFlags
{
    bool held, pressed, released;
    int touches;
};

void ExpectPointer(const InputState& in, PointerFlags want, const char* when)
{
    // Labels every failure below with the step. The checks do not stop at the first mismatch, so
    // one run shows all four values.
    SCOPED_TRACE(when);
    EXPECT_EQ(in.PointerHeld(), want.held);
    EXPECT_EQ(in.PointerPressed(), want.pressed);
    EXPECT_EQ(in.PointerReleased(), want.released);
    EXPECT_EQ(in.TouchCount(), want.touches);
}
} // namespace

TEST(InputState, PointerEdgesLastOneFrameAndHeldCarriesOver)
{
    InputState in;
    ExpectPointer(in, {false, false, false, 0}, "start");

    in.BeginFrame();
    in.OnPointerDown({100.0f, 200.0f});
    ExpectPointer(in, {true, true, false, 1}, "frame of the press");

    in.BeginFrame();
    in.OnPointerMove({150.0f, 210.0f});
    ExpectPointer(in, {true, false, false, 1}, "held");
    EXPECT_EQ(in.PointerPixels(), Vector2(150.0f, 210.0f));

    in.BeginFrame();
    in.OnPointerUp({160.0f, 220.0f});
    ExpectPointer(in, {false, false, true, 0}, "frame of the release");
    EXPECT_EQ(in.PointerPixels(), Vector2(160.0f, 220.0f));

    in.BeginFrame();
    ExpectPointer(in, {false, false, false, 0}, "after");
    EXPECT_EQ(in.PointerPixels(), Vector2(160.0f, 220.0f)) << "position survives the release";
}

TEST(InputState, PressAndReleaseInOneFrameSetBothEdges)
{
    InputState in;
    in.BeginFrame();
    in.OnPointerDown({1.0f, 1.0f});
    in.OnPointerUp();
    // Held is already false at the end of the frame, so code that polls it alone would miss a
    // quick tap. The two edges still report it.
    ExpectPointer(in, {false, true, true, 0}, "tap inside a frame");
}

TEST(InputState, RepeatedDownOrStrayUpMakesNoEdge)
{
    InputState in;
    // Pressed before BeginFrame, so the edge is gone and the next down is a repeat that moves the
    // pointer without a new edge.
    in.OnPointerDown({1.0f, 1.0f});
    in.BeginFrame();
    in.OnPointerDown({5.0f, 6.0f});
    ExpectPointer(in, {true, false, false, 1}, "second down while held");
    EXPECT_EQ(in.PointerPixels(), Vector2(5.0f, 6.0f));

    in.OnPointerUp();
    // Clears the edge of the real release, so an edge seen after the next up could come from that
    // stray up alone.
    in.BeginFrame();
    in.OnPointerUp({7.0f, 8.0f});
    ExpectPointer(in, {false, false, false, 0}, "up while not held");
    EXPECT_EQ(in.PointerPixels(), Vector2(7.0f, 8.0f));
}

TEST(InputState, KeysAreIndependentAndIgnoreRepeats)
{
    InputState in;
    in.BeginFrame();
    in.OnKeyDown(Key::Left);
    in.OnKeyDown(Key::Space);
    EXPECT_TRUE(in.KeyHeld(Key::Left) && in.KeyPressed(Key::Left));
    EXPECT_TRUE(in.KeyHeld(Key::Space) && in.KeyPressed(Key::Space));
    EXPECT_FALSE(in.KeyHeld(Key::Right) || in.KeyPressed(Key::Right));

    in.BeginFrame();
    in.OnKeyDown(Key::Left); // auto-repeat
    in.OnKeyUp(Key::Space);
    EXPECT_TRUE(in.KeyHeld(Key::Left));
    EXPECT_FALSE(in.KeyPressed(Key::Left));
    EXPECT_FALSE(in.KeyHeld(Key::Space));
    EXPECT_TRUE(in.KeyReleased(Key::Space));
    EXPECT_FALSE(in.KeyReleased(Key::Left));

    in.BeginFrame();
    in.OnKeyUp(Key::Right); // never went down
    EXPECT_FALSE(in.KeyReleased(Key::Right));
    EXPECT_FALSE(in.KeyReleased(Key::Space)) << "edges last one frame";
}

TEST(InputState, ReleaseAllReleasesOnlyWhatIsHeld)
{
    InputState in;
    in.OnPointerDown({3.0f, 4.0f});
    in.OnKeyDown(Key::Right);
    in.BeginFrame();
    in.ReleaseAll();
    ExpectPointer(in, {false, false, true, 0}, "pointer");
    EXPECT_TRUE(in.KeyReleased(Key::Right));
    EXPECT_FALSE(in.KeyHeld(Key::Right));
    EXPECT_FALSE(in.KeyReleased(Key::Left));
    EXPECT_FALSE(in.KeyReleased(Key::Space));
}

TEST(InputState, NormalisedPositionIsRelativeToScreenSize)
{
    InputState in;
    EXPECT_EQ(in.ScreenWidth(), 1280);
    EXPECT_EQ(in.ScreenHeight(), 720);
    in.OnPointerMove({320.0f, 540.0f});
    // 320 / 1280 is 0.25 and 540 / 720 is 0.75.
    EXPECT_FLOAT_EQ(in.PointerNormalized().x, 0.25f);
    EXPECT_FLOAT_EQ(in.PointerNormalized().y, 0.75f);

    // The pixel position is kept and the fraction follows the new size: 320 / 640 and 540 / 1080
    // are both 0.5.
    in.SetScreenSize(640, 1080);
    EXPECT_FLOAT_EQ(in.PointerNormalized().x, 0.5f);
    EXPECT_FLOAT_EQ(in.PointerNormalized().y, 0.5f);
    EXPECT_EQ(in.PixelsFromNormalized({0.25f, 1.0f}), Vector2(160.0f, 1080.0f));

    // Sizes below 1 are raised to 1, so the normalised position never divides by zero.
    in.SetScreenSize(0, -5);
    EXPECT_EQ(in.ScreenWidth(), 1);
    EXPECT_EQ(in.ScreenHeight(), 1);
    EXPECT_TRUE(std::isfinite(in.PointerNormalized().x));
}
