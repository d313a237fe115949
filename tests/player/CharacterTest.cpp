/*
 * Steers, jumps and moves a character built by hand from plain scene objects, and checks the
 * camera that follows it. The steering tests feed pointer or key events to the input, run a step
 * and compare the head's local position with the drag or key speed it should follow. Frame time is
 * part of most expectations, because steering and camera both close a share of the gap that
 * depends on smoothed frame time. The jump tests compare the height with the ballistic formula
 * frame by frame. The last test loads the packaged camera template and checks its settings.
 */
#include "player/Character.h"

#include "PlayerTestSupport.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/render/Renderers.h"
#include "platform/resources/Resources.h"
#include "platform/template/Template.h"
#include "player/CameraController.h"

#include <cmath>

using namespace sq;

namespace
{
struct CharacterRig : PlayerWorld
{
    Character* character = nullptr;
    Camera* camera = nullptr;
    SceneObject* head = nullptr;

    // Does by hand what a template would: the references are set first and Init runs last. The
    // head is a child of the root, so steering can be read from its local position while MoveTo
    // shifts the root.
    CharacterRig()
    {
        SceneObject* camObject = world.CreateObject("Camera");
        camera = camObject->AddComponent<Camera>();
        SceneObject* root = world.CreateObject("Character");
        head = world.CreateObject("Head");
        head->transform.SetParent(&root->transform, false);
        SceneObject* flow = world.CreateObject("FlowCamera");
        flow->transform.SetParent(&root->transform, false);
        character = root->AddComponent<Character>();
        character->head = head;
        character->flowCamera = flow;
        character->mainCamera = camera;
        character->Init();
    }
    // One frame of steering as the controller runs it.
    void Step(float seconds)
    {
        // The world's frame comes first so that steering sees the new frame time. BeginFrame comes
        // last: events sent between two steps are still there when DoSwpie reads them, and are
        // then cleared for the next step.
        world.Frame(seconds);
        character->DoSwpie();
        input.BeginFrame();
    }
    void Steps(int n, float seconds)
    {
        for (int i = 0; i < n; ++i)
            Step(seconds);
    }
    float HeadX() const { return head->transform.LocalPosition().x; }
    float HeadY() const { return head->transform.LocalPosition().y; }
    // The drag offset the character makes of a pointer move from x0 to x1 pixels (mid height).
    float DragOffset(float x0, float x1) const
    {
        // Both points are taken at the same depth, where world distance grows evenly with pixels,
        // so the difference depends on the distance dragged and not on where the drag began.
        float a = camera->ScreenToWorldPoint({x0, 360.0f, Character::TOUCH_DEPTH}).x;
        float b = camera->ScreenToWorldPoint({x1, 360.0f, Character::TOUCH_DEPTH}).x;
        return (b - a) * Character::DRAG_GAIN;
    }
};
using CharacterFixture = RigFixture<CharacterRig>;
constexpr float FAST = 1.0f / 30.0f; // steering factor saturates at 1: the head lands on the target
constexpr float FPS60 = 1.0f / 60.0f;
} // namespace

TEST_F(CharacterFixture, InitTakesRoadWidthFromTheRunLessTheMargin)
{
    // The margin is 0.2: a road width of 4.0 gives 3.8 below, and the rig's default gives 2.8.
    // Init reads the width once, so a changed width needs another call.
    EXPECT_FLOAT_EQ(character->roadWith, 2.8f);
    host.roadWidth = 4.0f;
    character->Init();
    EXPECT_FLOAT_EQ(character->roadWith, 3.8f);
    EXPECT_FALSE(character->jumping);
}

TEST_F(CharacterFixture, DragFollowsThePointerTwoPointTwoTimesAmplified)
{
    input.OnPointerDown({640.0f, 360.0f});
    // The press needs a step of its own to record where the drag starts; the head stays put.
    Step(FAST);
    EXPECT_TRUE(character->isTouchDown);
    EXPECT_FLOAT_EQ(HeadX(), 0.0f);
    input.OnPointerMove({700.0f, 300.0f}); // vertical movement does not steer
    Step(FAST);
    EXPECT_NEAR(HeadX(), DragOffset(640.0f, 700.0f), 1e-5f);
    EXPECT_GT(HeadX(), 0.3f);
    // Measured from the press at 640 and not from the last position at 700, so the head ends 40
    // pixels' worth to the left of its start.
    input.OnPointerMove({600.0f, 360.0f});
    Step(FAST);
    EXPECT_NEAR(HeadX(), DragOffset(640.0f, 600.0f), 1e-5f);
    EXPECT_LT(HeadX(), 0.0f);
}

TEST(Character, SteeringFactorFollowsSmoothedFrameTime)
{
    struct Case
    {
        float frameSeconds;
        float factor;
    };
    // The factor is 45 times the smoothed frame time, capped at 1: 45/60 is 0.75, 45/45 is 1, and
    // 45/20 would be 2.25 but is cut to 1, so a slow frame cannot overshoot the target.
    for (Case c : {Case{1.0f / 60.0f, 0.75f}, Case{1.0f / 45.0f, 1.0f}, Case{1.0f / 20.0f, 1.0f}})
    {
        SCOPED_TRACE(c.frameSeconds);
        CharacterRig f;
        f.input.OnPointerDown({640.0f, 360.0f});
        f.Steps(3, c.frameSeconds); // settles the smoothed frame time
        f.input.OnPointerMove({740.0f, 360.0f});
        f.Step(c.frameSeconds);
        float target = f.DragOffset(640.0f, 740.0f);
        EXPECT_NEAR(f.HeadX(), target * c.factor, 1e-4f);
        f.Step(c.frameSeconds);
        // The second step closes the same share of what is left: with 0.75 the head reaches 0.75
        // of the target and then 0.75 + 0.25 * 0.75 = 0.9375 of it.
        float expected = target * c.factor + (target - target * c.factor) * c.factor;
        EXPECT_NEAR(f.HeadX(), expected, 1e-4f);
    }
}

TEST_F(CharacterFixture, PressAndReleaseWithoutMovingKeepsTheOffset)
{
    input.OnKeyDown(Key::Right);
    Steps(6, FPS60);
    input.OnKeyUp(Key::Right);
    Step(FPS60);
    float offset = HeadX();
    // Six steps of 1/60 second at 10 units per second make 1 unit.
    EXPECT_NEAR(offset, 1.0f, 1e-4f);
    // Pressed far from the middle on purpose: the place of the press must not pull the head, since
    // a drag adds to the offset it starts from.
    input.OnPointerDown({200.0f, 500.0f});
    Steps(5, FPS60);
    EXPECT_FLOAT_EQ(HeadX(), offset);
    input.OnPointerUp();
    Steps(5, FPS60);
    EXPECT_FALSE(character->isTouchDown);
    EXPECT_FLOAT_EQ(HeadX(), offset);
}

TEST_F(CharacterFixture, DragStopsAtTheRoadEdgeAndComesBackWithoutDeadZone)
{
    // The second pass begins near the right edge, where the first one ended, so its drag has to
    // cross the whole road.
    for (float sign : {1.0f, -1.0f})
    {
        SCOPED_TRACE(sign);
        input.OnPointerDown({640.0f, 360.0f});
        Step(FAST);
        input.OnPointerMove({640.0f + sign * 600.0f, 360.0f}); // far past the edge
        Step(FAST);
        EXPECT_FLOAT_EQ(HeadX(), sign * 2.8f);
        // Ten pixels back must move the head at once. If the drag were merely clamped, the
        // remaining 590 pixels would still ask for more than 2.8 and the head would stick to the
        // edge.
        input.OnPointerMove({640.0f + sign * 590.0f, 360.0f});
        Step(FAST);
        EXPECT_NEAR(HeadX(), sign * 2.8f + DragOffset(640.0f + sign * 600.0f, 640.0f + sign * 590.0f), 1e-4f);
        EXPECT_LT(std::fabs(HeadX()), 2.8f);
        input.OnPointerUp();
        Step(FAST);
    }
}

TEST_F(CharacterFixture, KeyboardSteersPastTheEdgeAndTheNextDragClampsIt)
{
    input.OnKeyDown(Key::Right);
    Steps(15, FAST);
    input.OnKeyUp(Key::Right);
    Step(FAST);
    EXPECT_NEAR(HeadX(), 5.0f, 1e-3f); // 0.5 s at 10 units per second, not clamped
    input.OnPointerDown({640.0f, 360.0f});
    // The press alone, without a move, brings the head from 5.0 back to the edge. The next drag is
    // then measured from 2.8.
    Step(FAST);
    EXPECT_FLOAT_EQ(HeadX(), 2.8f);
    input.OnPointerMove({630.0f, 360.0f});
    Step(FAST);
    EXPECT_NEAR(HeadX(), 2.8f + DragOffset(640.0f, 630.0f), 1e-4f);
    input.OnPointerUp();
    input.OnKeyDown(Key::Left);
    // One second of steering is 10 units, enough to go from the right edge far past -2.8, so the
    // left side is not clamped for keys either.
    Steps(30, FAST);
    EXPECT_LT(HeadX(), -6.0f);
}

TEST_F(CharacterFixture, JumpFollowsTheBallisticArcAndLandsAtZero)
{
    Steps(10, FPS60);
    EXPECT_FLOAT_EQ(character->headY, 0.0f); // no jump yet: the arc has zero length
    input.OnKeyDown(Key::Space);
    Step(FPS60);
    input.OnKeyUp(Key::Space);
    EXPECT_TRUE(character->jumping);
    // Time of flight is twice the launch speed over gravity, 10 / 9.8, about 1.02 seconds.
    EXPECT_NEAR(character->jumpTotalTime, 2.0f * 5.0f / 9.8f, 1e-6f);
    float peak = 0.0f;
    int frames = 0;
    // The limit of 200 frames ends the loop if the jump does not land; about 61 are needed.
    while (character->jumping && frames < 200)
    {
        float heightBefore = character->headY;
        Step(FPS60);
        ++frames;
        EXPECT_FLOAT_EQ(HeadY(), heightBefore); // the height is applied one frame later
        float t = character->jumpTime;
        // Holds on the landing frame too, where the height must also be zero, so the jump time has
        // to stop at the total. Left to run on to 62/60 seconds, the formula would give about
        // -0.065.
        EXPECT_NEAR(character->headY, 5.0f * t - 0.5f * 9.8f * t * t, 1e-5f);
        peak = std::max(peak, character->headY);
    }
    EXPECT_NEAR(frames / 60.0f, 1.02f, 0.02f);
    // Speed squared over twice the gravity, about 1.28. At 60 frames per second a sample falls
    // within 1/120 second of the top and misses it by under 0.001, well inside the tolerance.
    EXPECT_NEAR(peak, 25.0f / (2.0f * 9.8f), 0.01f);
    EXPECT_NEAR(character->headY, 0.0f, 1e-5f);
    // Further steps are needed because the head gets its height one frame late.
    Steps(5, FPS60);
    EXPECT_NEAR(HeadY(), 0.0f, 1e-5f);
}

TEST_F(CharacterFixture, JumpDuringAJumpIsIgnored)
{
    RecordingAudio audio;
    Application::SetAudio(&audio);
    character->Jump();
    // Twenty frames are a third of a second, so the second call comes well before the landing at
    // 1.02 seconds.
    Steps(20, FPS60);
    float t = character->jumpTime;
    character->Jump(); // a spring pad mid-air
    EXPECT_FLOAT_EQ(character->jumpTime, t);
    Step(FPS60);
    EXPECT_GT(character->jumpTime, t);
    // With the 21 frames before, this makes 81, or 1.35 seconds, which is past the landing.
    Steps(60, FPS60);
    EXPECT_FALSE(character->jumping);
    character->Jump(); // landed: a new jump starts
    EXPECT_TRUE(character->jumping);
    EXPECT_FLOAT_EQ(character->jumpTime, 0.0f);

    auto plays = audio.Plays(); // one jump sound per jump that started
    // The recorder is a local, so it is detached before it goes out of scope. This stands ahead of
    // the ASSERT because a failing ASSERT returns at once and would leave a dangling pointer
    // behind.
    Application::SetAudio(nullptr);
    ASSERT_EQ(plays.size(), 2u);
    for (const auto& play : plays)
    {
        EXPECT_EQ(play.clip->name, "DM-CGS-47");
        EXPECT_FLOAT_EQ(play.volume, 0.6f);
    }
}

TEST_F(CharacterFixture, DoFrameRecordsFlightSections)
{
    character->DoFrame();
    EXPECT_FALSE(character->inAirLine);
    host.airLine = true;
    character->DoFrame();
    EXPECT_TRUE(character->inAirLine);
}

TEST_F(CharacterFixture, MoveToPlacesTheRoot)
{
    character->Object()->transform.SetPosition({0, 0, 0});
    character->MoveTo({1.0f, 2.0f, 30.0f});
    EXPECT_EQ(character->Object()->transform.Position(), Vector3(1.0f, 2.0f, 30.0f));
    // The head has no local offset here, so its world position equals the root's.
    EXPECT_EQ(head->transform.Position(), Vector3(1.0f, 2.0f, 30.0f));
}

namespace
{
struct CameraRig : PlayerWorld
{
    CameraController* rig = nullptr;
    SceneObject* target = nullptr;
    CameraRig()
    {
        rig = world.CreateObject("CameraRig")->AddComponent<CameraController>();
        target = world.CreateObject("FlowCamera");
        target->transform.SetPositionAndRotation({2.0f, 4.0f, 10.0f}, Euler(20.0f, 90.0f, 0.0f));
        // One unit up, which puts the goal for a target at (2, 4, 10) at (2, 5, 10). The target is
        // turned, yet the tests expect the offset along the world's axes.
        rig->offset = {0.0f, 1.0f, 0.0f};
    }
};
using CameraFixture = RigFixture<CameraRig>;
} // namespace

TEST(CameraController, ChaseClosesTheGapBySmoothedFrameTimeRate)
{
    struct Case
    {
        float frameSeconds;
        float k;
    };
    // The share closed is 50 times the smoothed frame time, capped at 1: 50/60 is about 0.83, and
    // 50/30 is cut to 1.
    for (Case c : {Case{1.0f / 60.0f, 50.0f / 60.0f}, Case{1.0f / 30.0f, 1.0f}})
    {
        SCOPED_TRACE(c.frameSeconds);
        CameraRig f;
        // A frame must run before Chase, so that the smoothed frame time reflects this case.
        f.Frame(c.frameSeconds);
        f.rig->Chase(f.target->transform);
        Vector3 goal(2.0f, 5.0f, 10.0f);
        Vector3 p = f.rig->transform().Position();
        // The camera starts at the origin, so closing a share k of the gap puts it at k times the
        // goal.
        EXPECT_NEAR(p.x, goal.x * c.k, 1e-4f);
        EXPECT_NEAR(p.y, goal.y * c.k, 1e-4f);
        EXPECT_NEAR(p.z, goal.z * c.k, 1e-4f);
        float angle = Angle(f.rig->transform().Rotation(), f.target->transform.Rotation());
        float total = Angle(QuatIdentity(), f.target->transform.Rotation());
        // The rotation closes by the same share, which leaves 1 - k of the full angle still to
        // turn.
        EXPECT_NEAR(angle, total * (1.0f - c.k), 0.05f);
    }
}

TEST_F(CameraFixture, ChaseImmediateSnapsAndDisabledChaseKeepsThePose)
{
    rig->ChaseImmediate(target->transform);
    EXPECT_EQ(rig->transform().Position(), Vector3(2.0f, 5.0f, 10.0f));
    EXPECT_LT(Angle(rig->transform().Rotation(), target->transform.Rotation()), 0.01f);
    rig->ChaseEnable = false;
    target->transform.SetPositionAndRotation({-5.0f, 0.0f, 50.0f}, QuatIdentity());
    // The frames alone must not move the camera either, and the disabled Chase after them must
    // leave it where it was.
    Frames(3);
    rig->Chase(target->transform);
    EXPECT_EQ(rig->transform().Position(), Vector3(2.0f, 5.0f, 10.0f));
    rig->ChaseEnable = true;
    // A long frame brings the share up to 1, so one Chase lands exactly on the new goal and can be
    // compared without a tolerance.
    Frame(1.0f / 30.0f);
    rig->Chase(target->transform);
    EXPECT_EQ(rig->transform().Position(), Vector3(-5.0f, 1.0f, 50.0f));
}

TEST_F(PlayerFixture, CameraRigTemplateCarriesTheFollowAndTheCamera)
{
    const Template* tpl = world.resources().LoadTemplate(world, "Player/CameraRig");
    ASSERT_NE(tpl, nullptr);
    SceneObject* rig = tpl->Instantiate(world);
    auto* follow = rig->GetComponent<CameraController>();
    ASSERT_NE(follow, nullptr);
    // These two rates are the factor of 50 that the chase test above relies on.
    EXPECT_FLOAT_EQ(follow->velocity, 50.0f);
    EXPECT_FLOAT_EQ(follow->smoothRotate, 50.0f);
    EXPECT_TRUE(follow->ChaseEnable);
    EXPECT_NE(rig->GetComponentInChildren<Camera>(), nullptr);
}
