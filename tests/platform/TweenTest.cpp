/*
 * Steps a small world by hand and reads back what tweens did to it. Each fixture test starts
 * tweens on one or more objects, moves time forward through Frames and compares positions,
 * rotations, callback counts or pool sizes with values worked out beforehand. Time passes for a
 * tween only when the world is stepped, so a test decides exactly which instant it looks at. Many
 * steps are 0.25 or 0.125 s, which binary floats hold exactly, so reaching an end does not hang on
 * rounding.
 */
#include "platform/scene/World.h"
#include "platform/tween/Tweens.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

using namespace sq;

namespace
{
class AlphaGroup : public ComponentT<AlphaGroup>
{
public:
    static constexpr const char* TYPE = "TweenTestAlphaGroup";
    float alpha = 1.0f;
};

// Equal rotations up to float noise (q and -q are the same rotation).
bool SameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f)
{
    // A negative dot product means the quaternions lie in opposite halves, so b is flipped first.
    // With b = -a the components would otherwise all seem wrong.
    const float sign = glm::dot(a, b) < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - sign * b[i]) > tolerance) return false;
    return true;
}

// obj can be pointed at another object in mid-test and T() follows it, which the table of tween
// kinds relies on.
struct TweenTest : ::testing::Test
{
    World world;
    SceneObject* obj = nullptr;
    TweenTest()
    {
        world.MakeCurrent();
        world.CreateScene("Main");
        obj = world.CreateObject("Blob");
    }
    Transform& T() { return obj->transform; }
    void Frames(int n, float seconds = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
            world.Frame(seconds);
    }
};
} // namespace

// ---------------------------------------------------------------- easing

TEST(Ease, CurveValuesAtKnownPoints)
{
    struct Case
    {
        Ease ease;
        float t;
        double expected;
    };
    // OutQuad is 1 - (1 - t)^2, so 0.25 gives 1 - 0.5625 = 0.4375. OutBack is 1 + 2.70158 (t -
    // 1)^3 + 1.70158 (t - 1)^2, so 0.5 gives 1 - 0.3376975 + 0.425395 = 1.0876975. InOutBack is
    // symmetric: its values at 0.25 and 0.75 add up to 1.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3},           {Ease::OutQuad, 0.25f, 0.4375},
        {Ease::OutQuad, 0.5f, 0.75},         {Ease::OutBack, 0.25f, 0.8174097},
        {Ease::OutBack, 0.5f, 1.0876975},    {Ease::OutBack, 0.75f, 1.0641366},
        {Ease::InOutBack, 0.1f, -0.0375186}, {Ease::InOutBack, 0.25f, -0.0996818},
        {Ease::InOutBack, 0.5f, 0.5},        {Ease::InOutBack, 0.75f, 1.0996818},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-6) << static_cast<int>(c.ease) << " at " << c.t;

    for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::OutBack, Ease::InOutBack})
    {
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
    }
    // The overshoot 1.70158 is the one that swings the back curves 10 percent past their ends.
    float highest = 0.0f, lowest = 0.0f;
    // The extremes do not fall on tidy points (OutBack peaks near t = 0.58), so they are searched
    // for over 10001 samples and compared within 2e-4.
    for (int i = 0; i <= 10000; ++i)
    {
        highest = std::max(highest, EaseValue(Ease::OutBack, i / 10000.0f));
        lowest = std::min(lowest, EaseValue(Ease::InOutBack, i / 10000.0f));
    }
    EXPECT_NEAR(highest, 1.1f, 2e-4f);
    EXPECT_NEAR(lowest, -0.1f, 2e-4f);
}

// ---------------------------------------------------------------- single tweens

TEST_F(TweenTest, EveryKindLandsExactlyOnItsEndAtItsDuration)
{
    struct Case
    {
        const char* name;
        std::function<Tween(TweenTest&)> start;
        std::function<bool(TweenTest&)> atEnd;
    };
    // Static, so the Value row's captureless lambdas can both reach it: one writes it, the other
    // reads it.
    static float sink = 0.0f;
    const Case cases[] = {
        {"LocalMove",
         [](TweenTest& f) {
             return Tweens::LocalMove(f.T(), {0.1f, -2.7f, 3.3f}, 0.5f);
         },
         [](TweenTest& f) { return f.T().LocalPosition() == Vector3(0.1f, -2.7f, 3.3f); }},
        {"LocalMoveX", [](TweenTest& f) { return Tweens::LocalMoveX(f.T(), 0.7f, 0.5f); },
         [](TweenTest& f) { return f.T().LocalPosition() == Vector3(0.7f, 0.4f, 0.9f); }},
        {"LocalMoveY", [](TweenTest& f) { return Tweens::LocalMoveY(f.T(), -0.3f, 0.5f); },
         [](TweenTest& f) { return f.T().LocalPosition() == Vector3(0.2f, -0.3f, 0.9f); }},
        {"LocalMoveZ", [](TweenTest& f) { return Tweens::LocalMoveZ(f.T(), 5.1f, 0.5f); },
         [](TweenTest& f) { return f.T().LocalPosition() == Vector3(0.2f, 0.4f, 5.1f); }},
        {"ScaleUniform", [](TweenTest& f) { return Tweens::Scale(f.T(), 1.1f, 0.5f); },
         [](TweenTest& f) { return f.T().LocalScale() == Vector3(1.1f); }},
        {"Scale", [](TweenTest& f) { return Tweens::Scale(f.T(), Vector3(0.3f, 0.0f, 1.7f), 0.5f); },
         [](TweenTest& f) { return f.T().LocalScale() == Vector3(0.3f, 0.0f, 1.7f); }},
        {"LocalRotate",
         [](TweenTest& f) { return Tweens::LocalRotate(f.T(), Euler(10.0f, 80.0f, 5.0f), 0.5f); },
         [](TweenTest& f) { return SameRotation(f.T().LocalRotation(), Euler(10.0f, 80.0f, 5.0f), 1e-6f); }},
        {"LocalJump",
         [](TweenTest& f) {
             return Tweens::LocalJump(f.T(), {1.3f, 0.0f, -2.2f}, 2.0f, 0.5f);
         },
         [](TweenTest& f) { return f.T().LocalPosition() == Vector3(1.3f, 0.0f, -2.2f); }},
        {"Value",
         [](TweenTest& f) { return Tweens::Value(f.obj, 0.1f, 0.3f, 0.5f, [](float v) { sink = v; }); },
         [](TweenTest&) { return sink == 0.3f; }},
        {"Fade",
         [](TweenTest& f)
         {
             auto* g = f.obj->AddComponent<AlphaGroup>();
             g->alpha = 0.35f;
             return Tweens::Fade(
                 g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0.0f, 0.5f);
         },
         [](TweenTest& f) { return f.obj->GetComponent<AlphaGroup>()->alpha == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object per row, which the lambdas find through obj and T(). The start position
        // explains the single-axis rows: LocalMoveX to 0.7 must end at (0.7, 0.4, 0.9), the other
        // axes untouched.
        obj = world.CreateObject(c.name);
        T().SetLocalPosition({0.2f, 0.4f, 0.9f});
        int completions = 0;
        Tween t = c.start(*this).SetEase(Ease::InOutBack).OnComplete([&] { ++completions; });
        // 29 frames are 0.483 s of 0.5 s. InOutBack then stands at about 1.005, slightly beyond
        // the end, so the exact comparison can tell this frame from the last.
        Frames(29);
        EXPECT_FALSE(c.atEnd(*this));
        EXPECT_TRUE(t.IsActive());
        Frames(1);
        EXPECT_TRUE(c.atEnd(*this));
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(t.IsActive());
        Frames(3);
        EXPECT_TRUE(c.atEnd(*this));
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, WorldMovesAndTurnsReachWorldTargetsUnderATransformedParent)
{
    SceneObject* parent = world.CreateObject("Stage");
    // Offset, quarter turn and scale make local and world values differ. World y = 1 is local (1 -
    // (-2)) / 2 = 1.5, so a tween that wrote world targets as local ones would miss.
    parent->transform.SetPosition({10.0f, -2.0f, 4.0f});
    parent->transform.SetRotation(Euler(0.0f, 90.0f, 0.0f));
    parent->transform.SetLocalScale(Vector3(2.0f));
    T().SetParent(&parent->transform, false);

    Tweens::Move(T(), {0.0f, 1.0f, 5.0f}, 0.5f);
    Tweens::Rotate(T(), Euler(0.0f, 30.0f, 0.0f), 0.5f);
    Frames(30);
    const Vector3 p = T().Position();
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, 5.0f, 1e-4f);
    EXPECT_TRUE(SameRotation(T().Rotation(), Euler(0.0f, 30.0f, 0.0f)));

    Tweens::MoveY(T(), -3.0f, 0.5f);
    Frames(30);
    EXPECT_NEAR(T().Position().y, -3.0f, 1e-4f);
    EXPECT_NEAR(T().Position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(T().Position().z, 5.0f, 1e-4f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndNamedEasesShapeTheWay)
{
    struct Case
    {
        bool named;
        Ease ease;
        float expectedAtHalf;
    };
    // One step of 0.25 s puts each 0.5 s tween at half its time. In the row with named false, ease
    // is not used at all.
    const Case cases[] = {
        {false, Ease::Linear, 0.75f}, // none named: OutQuad
        {true, Ease::Linear, 0.5f},
        {true, Ease::OutBack, 1.0876975f},
        {true, Ease::InOutBack, 0.5f},
    };
    for (const Case& c : cases)
    {
        float value = -1.0f;
        float moved = -1.0f;
        SceneObject* o = world.CreateObject("Case");
        Tween v = Tweens::Value(o, 0.0f, 1.0f, 0.5f, [&](float x) { value = x; });
        Tween m = Tweens::LocalMoveX(o->transform, 1.0f, 0.5f);
        if (c.named)
        {
            v.SetEase(c.ease);
            m.SetEase(c.ease);
        }
        Frames(1, 0.25f);
        moved = o->transform.LocalPosition().x;
        EXPECT_NEAR(value, c.expectedAtHalf, 1e-6f) << c.named << static_cast<int>(c.ease);
        EXPECT_NEAR(moved, c.expectedAtHalf, 1e-6f) << c.named << static_cast<int>(c.ease);
        Tweens::Kill(o); // its callback writes to this iteration's locals
    }
}

TEST_F(TweenTest, DelayWaitsAndStartValuesAreReadWhenItEnds)
{
    Tween t = Tweens::LocalMoveY(T(), 1.0f, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    Frames(1, 0.125f);
    EXPECT_EQ(T().LocalPosition().y, 0.0f);
    T().SetLocalPosition({0.0f, 2.0f, 0.0f}); // moved by something else while the tween waits
    Frames(1, 0.125f);
    EXPECT_EQ(T().LocalPosition().y, 2.0f);
    // These frames take the move from 2 to 1 half way: 2 + (1 - 2) * 0.5 = 1.5. Had the start been
    // read at the call, y would be 0.5.
    Frames(2, 0.125f);
    EXPECT_FLOAT_EQ(T().LocalPosition().y, 1.5f);
    Frames(1, 0.125f);
    EXPECT_TRUE(t.IsActive());
    Frames(1, 0.125f);
    EXPECT_EQ(T().LocalPosition().y, 1.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, ShortestAndBeyond360Rotations)
{
    T().SetLocalRotation(Euler(0.0f, 350.0f, 0.0f));
    Tweens::LocalRotate(T(), Euler(0.0f, 10.0f, 0.0f), 1.0f).SetEase(Ease::Linear);
    // Half way from 350 to 10 degrees by the short side is 0. Interpolating the bare angles would
    // pass 180 instead.
    Frames(2, 0.25f);
    EXPECT_TRUE(SameRotation(T().LocalRotation(), QuatIdentity())); // through 0, not 180

    SceneObject* spinner = world.CreateObject("Spinner");
    // A full turn ends on the rotation it starts from, so blending two quaternions would not move
    // at all. This tween works on the angles: a quarter of the time gives 90 degrees.
    Tweens::LocalRotateEuler(spinner->transform, {0.0f, 360.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    Frames(1, 0.25f);
    EXPECT_TRUE(SameRotation(spinner->transform.LocalRotation(), Euler(0.0f, 90.0f, 0.0f)));
    Frames(1, 0.25f);
    EXPECT_TRUE(SameRotation(spinner->transform.LocalRotation(), Euler(0.0f, 180.0f, 0.0f)));
    Frames(2, 0.25f);
    EXPECT_TRUE(SameRotation(spinner->transform.LocalRotation(), QuatIdentity()));
}

TEST_F(TweenTest, AxisTweensOnOneTransformRunSideBySideAndJumpsArc)
{
    T().SetLocalPosition({1.0f, 2.0f, 3.0f});
    // Both tweens write one position, so each may change only its own axis: x stays at 0 after
    // 0.25 s while y runs on.
    Tweens::LocalMoveY(T(), 0.0f, 0.5f);
    Tweens::LocalMoveX(T(), 0.0f, 0.25f);
    Frames(30);
    EXPECT_EQ(T().LocalPosition(), Vector3(0.0f, 0.0f, 3.0f));

    // At half time the jump from (0, 0, 3) is midway in x and at the top of its arc, so x = 1 and
    // y = 3; at the end the arc adds nothing.
    Tweens::LocalJump(T(), {2.0f, 0.0f, 3.0f}, 3.0f, 1.0f).SetEase(Ease::Linear);
    Frames(2, 0.25f);
    EXPECT_NEAR(T().LocalPosition().x, 1.0f, 1e-6f);
    EXPECT_NEAR(T().LocalPosition().y, 3.0f, 1e-6f);
    Frames(2, 0.25f);
    EXPECT_EQ(T().LocalPosition(), Vector3(2.0f, 0.0f, 3.0f));
}

// ---------------------------------------------------------------- sequences and loops

TEST_F(TweenTest, SequenceHandsLeftoverTimeToTheNextStep)
{
    std::vector<int> callbackFrames;
    int completeFrame = -1;
    // The first move takes 0 to 0.3 s, the interval lasts until 0.4 s, then the callback fires and
    // two moves run until 0.8 s. Join starts beside the step appended before it, so it adds no
    // length here.
    Tween seq =
        Tweens::Sequence(obj)
            .Append(Tweens::LocalMoveX(T(), 1.0f, 0.3f).SetEase(Ease::Linear))
            .AppendInterval(0.1f)
            .AppendCallback([&] { callbackFrames.push_back(static_cast<int>(world.time.frameCount)); })
            .Append(Tweens::LocalMoveX(T(), 3.0f, 0.4f).SetEase(Ease::Linear))
            .Join(Tweens::LocalMoveY(T(), 1.0f, 0.4f).SetEase(Ease::Linear))
            .OnComplete([&] { completeFrame = static_cast<int>(world.time.frameCount); });
    EXPECT_FLOAT_EQ(seq.Duration(), 0.8f);

    Frames(1, 0.25f);
    EXPECT_NEAR(T().LocalPosition().x, 0.25f / 0.3f, 1e-6f);
    Frames(1, 0.25f); // 0.5 s: the first move ended at 0.3, the second has run 0.1 of its 0.4
    // The second move starts from the 1 the first one left: 1 + (3 - 1) * 0.1 / 0.4 = 1.5. A start
    // read while building the sequence, with x at 0, would give 0.75.
    EXPECT_NEAR(T().LocalPosition().x, 1.5f, 1e-6f);
    EXPECT_NEAR(T().LocalPosition().y, 0.25f, 1e-6f);
    // The callback's time, 0.4 s, lies inside the second frame. The same check at the end shows
    // that it ran only once.
    EXPECT_EQ(callbackFrames, std::vector<int>{2});
    Frames(1, 0.25f);
    EXPECT_NEAR(T().LocalPosition().x, 1.0f + 2.0f * 0.35f / 0.4f, 1e-6f);
    EXPECT_TRUE(seq.IsActive());
    Frames(1, 0.25f);
    EXPECT_EQ(T().LocalPosition(), Vector3(3.0f, 1.0f, 0.0f));
    EXPECT_EQ(completeFrame, 4);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(callbackFrames, std::vector<int>{2});
}

TEST_F(TweenTest, EndlessLoopsRestartOrYoyo)
{
    struct Case
    {
        LoopType type;
        float tweenX;    // a 0.5 s move 0 -> 1 after 0.625 s
        float sequenceX; // a 0.25 s move to 2 then 0.75 s back to 0, after 1.125 s
    };
    // The tween is 0.125 s into its second cycle: Restart gives 0.125 / 0.5 = 0.25, Yoyo runs back
    // from 1 to 0.75. The sequence is 0.125 s into its second cycle of 1 s: Restart is half way to
    // 2, while Yoyo stands at timeline 0.875, where the way back is 0.625 / 0.75 = 5/6 done,
    // leaving 2 * (1 - 5/6) = 1/3.
    const Case cases[] = {{LoopType::Restart, 0.25f, 1.0f}, {LoopType::Yoyo, 0.75f, 1.0f / 3.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        int completions = 0;
        SceneObject* a = world.CreateObject("Looping");
        Tweens::LocalMoveX(a->transform, 1.0f, 0.5f)
            .SetEase(Ease::Linear)
            .SetLoops(-1, c.type)
            .OnComplete([&] { ++completions; });
        SceneObject* b = world.CreateObject("Patrol");
        Tweens::Sequence(b)
            .Append(Tweens::LocalMoveX(b->transform, 2.0f, 0.25f).SetEase(Ease::Linear))
            .Append(Tweens::LocalMoveX(b->transform, 0.0f, 0.75f).SetEase(Ease::Linear))
            .SetLoops(-1, c.type)
            .OnComplete([&] { ++completions; });
        Frames(5, 0.125f);
        EXPECT_NEAR(a->transform.LocalPosition().x, c.tweenX, 1e-6f);
        Frames(4, 0.125f);
        EXPECT_NEAR(b->transform.LocalPosition().x, c.sequenceX, 1e-6f);
        Frames(600);
        EXPECT_EQ(completions, 0);
        // The looping tween and the sequence count as one each; the sequence's two steps are not
        // counted on their own.
        EXPECT_EQ(world.tweens().ActiveCount(), 2);
        // Endless tweens do not stop by themselves. Left running, they would be counted in the
        // next row and their callbacks would write to a completions variable that is gone.
        Tweens::Kill(a);
        Tweens::Kill(b);
    }
}

TEST_F(TweenTest, EasedSequenceShapesItsWholeTimeline)
{
    // Two halves of one move; OutQuad over the whole sequence puts 0.75 of the way at half time.
    Tweens::Sequence(obj)
        .Append(Tweens::LocalMoveX(T(), 0.5f, 0.5f).SetEase(Ease::Linear))
        .Append(Tweens::LocalMoveX(T(), 1.0f, 0.5f).SetEase(Ease::Linear))
        .SetEase(Ease::OutQuad);
    // Eased half time is timeline position 0.75, the middle of the second move from 0.5 to 1,
    // hence x = 0.75.
    Frames(2, 0.25f);
    EXPECT_NEAR(T().LocalPosition().x, 0.75f, 1e-6f);
    Frames(2, 0.25f);
    EXPECT_EQ(T().LocalPosition().x, 1.0f);
}

TEST_F(TweenTest, CallbacksRunInTimelineOrderWithUpdatesBeforeCompletion)
{
    std::vector<std::string> calls;
    auto note = [&](const char* what) { return [&calls, what] { calls.push_back(what); }; };
    Tweens::Sequence(obj)
        .Append(Tweens::LocalMoveX(T(), 1.0f, 0.1f).OnComplete(note("step1")))
        .AppendCallback(note("callback"))
        .Append(Tweens::Value(obj, 0.0f, 1.0f, 0.1f, [](float) {}).OnComplete(note("step2")))
        .OnUpdate(note("update"))
        .OnComplete(note("complete"));
    Tweens::DelayedCall(obj, 0.2f, note("delayed"));
    // One step covers the whole 0.2 s, so the order cannot come from separate frames: steps and
    // callbacks go by timeline, then the sequence's update and completion, then the call started
    // after it.
    Frames(1, 0.25f);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"step1", "callback", "step2", "update", "complete", "delayed"}));
    Frames(5, 0.25f);
    EXPECT_EQ(calls.size(), 6u);
}

// ---------------------------------------------------------------- time bases

TEST_F(TweenTest, GameTimeStopsUnderTimeScaleZeroRealTimeDoesNot)
{
    bool gameCall = false, realCall = false;
    Tweens::LocalMoveX(T(), 1.0f, 0.5f);
    // SetUpdate(true), like the last argument of the second DelayedCall, puts a tween on real
    // time, which timeScale leaves alone.
    Tween real = Tweens::LocalMoveY(T(), 1.0f, 0.5f).SetUpdate(true);
    Tweens::DelayedCall(obj, 0.2f, [&] { gameCall = true; });
    Tweens::DelayedCall(
        obj, 0.2f, [&] { realCall = true; }, true);
    world.time.timeScale = 0.0f;
    Frames(30);
    EXPECT_EQ(T().LocalPosition().x, 0.0f);
    EXPECT_EQ(T().LocalPosition().y, 1.0f);
    EXPECT_FALSE(real.IsActive());
    EXPECT_FALSE(gameCall);
    EXPECT_TRUE(realCall);

    world.time.timeScale = 1.0f;
    Frames(30);
    EXPECT_EQ(T().LocalPosition().x, 1.0f);
    EXPECT_TRUE(gameCall);
}

// ---------------------------------------------------------------- killing and lifetimes

TEST_F(TweenTest, KillStopsWhereItIsKillCompleteJumpsToTheEnd)
{
    int completions = 0;
    Tween stopped =
        Tweens::LocalMoveX(T(), 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Frames(1, 0.25f);
    stopped.Kill();
    Frames(4, 0.25f);
    EXPECT_FLOAT_EQ(T().LocalPosition().x, 0.5f);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(stopped.IsActive());

    // Killed before its 1 s delay has begun to run down. Kill(true) still sets the end value and
    // calls the completion at once, without a frame.
    Tween finished = Tweens::LocalMoveY(T(), 2.0f, 0.5f).SetDelay(1.0f).OnComplete([&] { ++completions; });
    finished.Kill(true);
    EXPECT_EQ(T().LocalPosition().y, 2.0f);
    EXPECT_EQ(completions, 1);

    // An endless tween completed on a kill ends the cycle it is in.
    Tween endless =
        Tweens::LocalMoveZ(T(), 1.0f, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    Frames(3, 0.25f); // 0.75 s: in the second, backward cycle
    endless.Kill(true);
    EXPECT_EQ(T().LocalPosition().z, 0.0f);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, KillingATargetsTweensLeavesOthersAndStaleHandlesStayHarmless)
{
    SceneObject* other = world.CreateObject("Other");
    int completions = 0;
    Tween a = Tweens::LocalMoveX(T(), 1.0f, 0.5f);
    Tween b = Tweens::Scale(T(), 2.0f, 0.5f).OnComplete([&] { ++completions; });
    Tweens::LocalMoveX(other->transform, 1.0f, 0.5f).OnComplete([&] { ++completions; });
    EXPECT_EQ(Tweens::Kill(obj), 2);
    EXPECT_FALSE(a.IsActive());
    // Gives the killed records a frame to return to the pool. Otherwise c and d might get new ones
    // and the test would show nothing about reuse.
    Frames(1);
    // The freed records are reused; the old handles must not reach the new tweens.
    Tween c = Tweens::LocalMoveY(T(), 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Tween d = Tweens::LocalMoveZ(T(), 1.0f, 0.5f);
    // These go through handles whose tweens are gone. Reaching c or d would stop a move, finish it
    // early or add 100 to completions.
    a.Kill();
    b.Kill(true);
    a.SetEase(Ease::OutBack).SetLoops(-1).OnComplete([&] { completions += 100; });
    EXPECT_FALSE(a == c || a == d || b == c || b == d);
    EXPECT_TRUE(c.IsActive());
    EXPECT_TRUE(d.IsActive());
    Frames(30);
    EXPECT_EQ(T().LocalPosition(), Vector3(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(T().LocalScale(), Vector3(1.0f));
    EXPECT_EQ(other->transform.LocalPosition().x, 1.0f);
    // One from the tween on the other object and one from c; b was killed without completing.
    EXPECT_EQ(completions, 2);

    // A handle that outlives its world is harmless too.
    Tween orphan;
    {
        World gone;
        SceneObject* o = gone.CreateObject("O");
        orphan = Tweens::LocalMoveX(o->transform, 1.0f, 1.0f);
        EXPECT_TRUE(orphan.IsActive());
    }
    world.MakeCurrent();
    orphan.SetEase(Ease::Linear).Kill(true);
    EXPECT_FALSE(orphan.IsActive());
}

TEST_F(TweenTest, TargetDestroyedMidTweenDropsItSilently)
{
    int calls = 0;
    Tweens::LocalMoveX(T(), 1.0f, 0.5f).OnUpdate([&] { ++calls; }).OnComplete([&] { calls += 100; });
    Frames(10);
    world.Destroy(obj);
    // Runs well past the tween's 0.5 s. calls stays at 10, one update per frame before the
    // destruction; a completion would add 100.
    Frames(40);
    EXPECT_EQ(calls, 10);

    // Bound to a component: dies with the component while its object lives on.
    SceneObject* holder = world.CreateObject("Holder");
    auto* group = holder->AddComponent<AlphaGroup>();
    int fades = 0;
    // The lambdas hold a bare pointer to the group, so neither may run once it is destroyed.
    // Naming the group as target ties the tween to its lifetime.
    Tweens::Fade(
        group, [group] { return group->alpha; },
        [group, &fades](float a)
        {
            group->alpha = a;
            ++fades;
        },
        0.0f, 0.5f)
        .OnComplete([&] { fades += 100; });
    Frames(5);
    world.Destroy(group);
    Frames(40);
    EXPECT_EQ(fades, 5);

    // Destroyed from inside its own update.
    SceneObject* self = world.CreateObject("Self");
    int updates = 0;
    bool completed = false;
    Tweens::Scale(self->transform, 0.0f, 0.5f)
        .OnUpdate(
            [&]
            {
                // The target goes away while the tween's own callback is running; this third
                // update must be the last.
                if (++updates == 3) world.Destroy(self);
            })
        .OnComplete([&] { completed = true; });
    Frames(40);
    EXPECT_EQ(updates, 3);
    EXPECT_FALSE(completed);

    // A step whose target dies drops out; the sequence plays on.
    SceneObject* mover = world.CreateObject("Mover");
    SceneObject* victim = world.CreateObject("Victim");
    std::vector<std::string> done;
    Tweens::Sequence(mover)
        .Append(
            Tweens::LocalMoveX(victim->transform, 1.0f, 0.25f).OnComplete([&] { done.push_back("victim"); }))
        .Join(Tweens::LocalMoveX(mover->transform, 1.0f, 0.25f).OnComplete([&] { done.push_back("mover"); }))
        .OnComplete([&] { done.push_back("sequence"); });
    // 5 frames are 0.083 s, so the victim dies in the middle of its 0.25 s step.
    Frames(5);
    world.Destroy(victim);
    Frames(20);
    EXPECT_EQ(done, (std::vector<std::string>{"mover", "sequence"}));
    EXPECT_EQ(mover->transform.LocalPosition().x, 1.0f);
    EXPECT_EQ(world.tweens().ActiveCount(), 0);
}

TEST_F(TweenTest, TweensStartedFromCompletionCallbacksRunFromTheNextFrame)
{
    Tweens::LocalMoveX(T(), 1.0f, 0.25f)
        .OnComplete(
            [this]
            {
                // Starts inside the first tween's completion, so from x = 1. Were it advanced in
                // the frame that started it, x would already be past 1 at the first check.
                Tweens::LocalMoveX(T(), 2.0f, 0.25f)
                    .SetEase(Ease::Linear)
                    .OnComplete(
                        [this]
                        {
                            // Many at once, so the pool grows while the step is walking it.
                            for (int i = 0; i < 300; ++i)
                                Tweens::Scale(world.CreateObject("Burst")->transform, 0.0f, 0.25f);
                            Tweens::LocalMoveX(T(), 3.0f, 0.25f);
                        });
            });
    Frames(1, 0.25f);
    EXPECT_EQ(T().LocalPosition().x, 1.0f);
    Frames(1, 0.25f);
    EXPECT_EQ(T().LocalPosition().x, 2.0f);
    EXPECT_EQ(world.tweens().ActiveCount(), 301);
    Frames(1, 0.25f);
    EXPECT_EQ(T().LocalPosition().x, 3.0f);
    EXPECT_EQ(world.tweens().ActiveCount(), 0);
}

// However a tween ends, its record goes back to the pool by the end of the frame after, so a game
// that starts and ends tweens all the time keeps a pool of the size of what runs at once.
TEST_F(TweenTest, EndedTweensGiveTheirRecordsBack)
{
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"killed between frames",
         [&]
         {
             Tween t = Tweens::Value(obj, 0.0f, 1.0f, 10.0f, [](float) {});
             Frames(1);
             t.Kill();
             Frames(1);
         }},
        {"target destroyed by a later tween's callback",
         [&]
         {
             SceneObject* victim = world.CreateObject("Victim");
             Tween t = Tweens::Value(victim, 0.0f, 1.0f, 10.0f, [](float) {});
             // Started after the victim's tween, which has therefore already been stepped in this
             // frame when the callback destroys its target.
             Tweens::Value(obj, 0.0f, 1.0f, 10.0f, [this, victim](float) { world.Destroy(victim); });
             Frames(1);
             EXPECT_FALSE(t.IsActive());
             // This tween would last 10 s; left running, its callback would destroy the same
             // victim again on the next frame.
             Tweens::Kill(obj);
             Frames(1);
         }},
        {"placed in a sequence that ends",
         [&]
         {
             Tweens::Sequence(obj).Append(Tweens::LocalMoveX(T(), 1.0f, 1.0f / 60.0f));
             Frames(2);
         }},
    };
    for (const auto& [name, ending] : endings)
    {
        SCOPED_TRACE(name);
        // The first run lets the pool grow to what this ending needs at once. The 300 further runs
        // may not raise it; one record lost per run would add 300.
        ending();
        const size_t pool = world.tweens().RecordCount();
        for (int i = 0; i < 300; ++i)
            ending();
        EXPECT_EQ(world.tweens().RecordCount(), pool);
        EXPECT_EQ(world.tweens().ActiveCount(), 0);
    }
}

TEST_F(TweenTest, SteppingAllocatesNothing)
{
    float sink = 0.0f;
    for (int i = 0; i < 50; ++i)
    {
        SceneObject* o = world.CreateObject("Many");
        Tweens::LocalMove(o->transform, {1.0f, 2.0f, 3.0f}, 0.3f).SetLoops(-1, LoopType::Yoyo);
        Tweens::Value(o, 0.0f, 1.0f, 0.7f, [&sink](float v) { sink += v; }).SetLoops(-1);
        Tweens::Sequence(o)
            .Append(Tweens::LocalRotateEuler(o->transform, {0.0f, 360.0f, 0.0f}, 0.2f))
            .AppendCallback([&sink] { sink += 1.0f; })
            .Append(Tweens::Scale(o->transform, 0.5f, 0.2f))
            .SetLoops(-1);
        // Ones that end and free their records while the count runs.
        Tweens::DelayedCall(o, 0.05f * i, [&sink] { sink -= 1.0f; });
    }
    Frames(2);
    const long before = AllocationCount();
    // Steps the tweens alone, since the rest of a world frame might allocate and spoil the count.
    for (int i = 0; i < 300; ++i)
        world.tweens().Step(world);
    EXPECT_EQ(AllocationCount() - before, 0);
    // 50 objects with three endless tweens each. The delayed calls, the last due at 0.05 * 49 =
    // 2.45 s, have all ended by now.
    EXPECT_EQ(world.tweens().ActiveCount(), 150);
}
