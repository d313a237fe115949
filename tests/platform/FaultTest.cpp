// Exceptions from game code: caught by the engine, logged once per component and call with the
// object's path, and the frame goes on; a strict world rethrows them.

#include "platform/physics/TriggerVolume.h"
#include "platform/routine/Routine.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "platform/tween/Tweens.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

using namespace sq;

namespace
{
// Overrides the engine calls but throws from just the one selected in failing; the rest run
// quietly, so a single fault can be traced to a single call.
class Thrower : public ComponentT<Thrower>
{
public:
    static constexpr const char* TYPE = "Thrower";
    Thrower()
    {
        UseUpdate();
        UseFixedUpdate();
        UseLateUpdate();
    }
    // Static, so the value carries over from test to test; each test that uses Thrower sets it
    // first.
    static EngineCall failing; // set before the component is made, so Awake can throw too
    void Throw(EngineCall call) const
    {
        if (call == failing) throw std::runtime_error(std::string("broken ") + EngineCallName(call));
    }
    void Awake() override { Throw(EngineCall::Awake); }
    void OnEnable() override { Throw(EngineCall::OnEnable); }
    void Start() override { Throw(EngineCall::Start); }
    void Update() override { Throw(EngineCall::Update); }
    void FixedUpdate() override { Throw(EngineCall::FixedUpdate); }
    void LateUpdate() override { Throw(EngineCall::LateUpdate); }
    void OnDisable() override { Throw(EngineCall::OnDisable); }
    void OnDestroy() override { Throw(EngineCall::OnDestroy); }
    void OnTriggerEnter(TriggerVolume&) override { Throw(EngineCall::OnTriggerEnter); }
    void OnApplicationPause(bool) override { Throw(EngineCall::OnApplicationPause); }
    void OnApplicationQuit() override { Throw(EngineCall::OnApplicationQuit); }
    void OnHostMessage(const std::string&, const std::string&) override { Throw(EngineCall::OnHostMessage); }
};
EngineCall Thrower::failing = EngineCall::Awake;

// Counts frames on an object that has nothing to do with the faulty one.
class Bystander : public ComponentT<Bystander>
{
public:
    static constexpr const char* TYPE = "Bystander";
    Bystander()
    {
        UseUpdate();
        UseLateUpdate();
    }
    int updates = 0, lateUpdates = 0;
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
};

constexpr int FRAMES = 8;

// Drives every engine call at least twice (Awake, Start and the trigger once) on "Root/Faulty",
// which also carries a trigger volume touching a second one.
void PlayEverything(World& world, Bystander*& bystander)
{
    bystander = world.CreateObject("Other")->AddComponent<Bystander>();
    SceneObject* root = world.CreateObject("Root");
    SceneObject* faulty = world.CreateObject("Faulty");
    // The parent is set before Thrower is added, because Awake may throw during AddComponent and
    // its message must already show the full path.
    faulty->transform.SetParent(&root->transform, false);
    faulty->AddComponent<TriggerVolume>()->dynamic = true;
    Thrower* thrower = faulty->AddComponent<Thrower>();
    world.CreateObject("Wall")->AddComponent<TriggerVolume>();
    for (int i = 0; i < 2; ++i)
    {
        // Each turn goes through OnDisable and then OnEnable, so a fault in either is repeated and
        // logging it only once can be checked.
        thrower->SetEnabled(false);
        thrower->SetEnabled(true);
    }
    // Eight frames of 1/60 s make about 0.13 s, which also has to cover the repeated fixed
    // updates.
    for (int i = 0; i < FRAMES; ++i)
        world.Frame(1.0f / 60.0f);
    for (int i = 0; i < 2; ++i)
    {
        world.BroadcastPause(true);
        world.BroadcastQuit();
        world.SendHostMessage("Faulty", "Ping", "");
    }
    world.Destroy(faulty);
    // One more frame after Destroy shows that the world still runs, and it is why the bystander
    // counts FRAMES + 1.
    world.Frame(1.0f / 60.0f);
}

// Returns the messages of captured log events at error level, in the order they were captured. The
// capture must exist before the fault happens.
std::vector<std::string> Errors(const TraceCapture& capture)
{
    std::vector<std::string> out;
    for (const auto& e : capture.OfKind("log"))
        if (e["level"] == "error") out.push_back(e["msg"]);
    return out;
}

class FaultPerCall : public testing::TestWithParam<EngineCall>
{
};

TEST_P(FaultPerCall, IsLoggedOnceWithThePathAndTheFrameGoesOn)
{
    Thrower::failing = GetParam();
    World world;
    world.MakeCurrent();
    // A new world is strict and would rethrow the first fault, so this has to come before anything
    // can throw.
    world.SetStrict(false);
    world.CreateScene("Main");
    TraceCapture capture;
    Bystander* bystander = nullptr;
    PlayEverything(world, bystander);
    std::vector<std::string> errors = Errors(capture);
    // On failure the stream prints the second, unexpected message. Reading errors[1] is fine
    // there: the list is then neither empty nor of size one.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[1]);
    const std::string call = EngineCallName(GetParam());
    // The call's name appears twice: the engine puts it in front, and Thrower puts it in its own
    // exception text.
    EXPECT_EQ(errors[0], call + " of Thrower on 'Root/Faulty' threw: broken " + call +
                             " (logged once; the frame went on)");
    // Eight frames plus the one after Destroy make 9, so no frame was cut short before reaching
    // the bystander.
    EXPECT_EQ(bystander->updates, FRAMES + 1);
    EXPECT_EQ(bystander->lateUpdates, FRAMES + 1);
    EXPECT_EQ(world.FindByPath("Root/Faulty", true), nullptr) << "destruction went on too";
}

TEST_P(FaultPerCall, StrictWorldRethrows)
{
    Thrower::failing = GetParam();
    World world;
    world.MakeCurrent();
    world.CreateScene("Main");
    ASSERT_TRUE(world.Strict()) << "a bare world is strict";
    Bystander* bystander = nullptr;
    // The whole scenario is wrapped because the point of failure depends on the call: Awake throws
    // while the component is added, Update not before the first frame.
    EXPECT_THROW(PlayEverything(world, bystander), std::runtime_error);
}

std::string CallName(const testing::TestParamInfo<EngineCall>& info)
{
    return EngineCallName(info.param);
}

// Each value needs a matching override in Thrower. Without one nothing would throw, and both tests
// would fail for that call.
INSTANTIATE_TEST_SUITE_P(Calls, FaultPerCall,
                         testing::Values(EngineCall::Awake, EngineCall::OnEnable, EngineCall::Start,
                                         EngineCall::Update, EngineCall::FixedUpdate, EngineCall::LateUpdate,
                                         EngineCall::OnDisable, EngineCall::OnDestroy,
                                         EngineCall::OnTriggerEnter, EngineCall::OnApplicationPause,
                                         EngineCall::OnApplicationQuit, EngineCall::OnHostMessage),
                         CallName);

class Holder : public ComponentT<Holder>
{
public:
    static constexpr const char* TYPE = "Holder";
    int resumed = 0;
};

// Adds one step before the wait and one after it, so a count of 2 means the throw was reached. The
// counter is held by reference across the suspension, so the caller's variable must outlive the
// routine.
Routine ThrowsAfterAFrame(int& steps)
{
    ++steps;
    co_await WaitFrame{};
    ++steps;
    throw std::runtime_error("routine gave up");
}

// The world starts out strict; tests that want faults logged switch that off themselves.
struct FaultFixture : testing::Test
{
    World world;
    FaultFixture()
    {
        world.MakeCurrent();
        world.CreateScene("Main");
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0f / 60.0f);
    }
};
} // namespace

TEST_F(FaultFixture, ARoutineThatThrowsIsStoppedAndLoggedWithItsOwner)
{
    world.SetStrict(false);
    SceneObject* o = world.CreateObject("Runner");
    auto* h = o->AddComponent<Holder>();
    auto* bystander = world.CreateObject("Other")->AddComponent<Bystander>();
    int steps = 0;
    TraceCapture capture;
    h->StartRoutine(ThrowsAfterAFrame(steps));
    Frames(4);
    // The count stays at 2 over the remaining frames, so the routine is not resumed after its
    // throw.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(world.RoutineCount(), 0u);
    EXPECT_EQ(bystander->updates, 4);
    std::vector<std::string> errors = Errors(capture);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0],
        "A timed routine of Holder on 'Runner' threw: routine gave up (logged once; the frame went on)");
}

TEST_F(FaultFixture, StrictWorldRethrowsARoutineFaultAndKeepsWorking)
{
    SceneObject* o = world.CreateObject("Runner");
    auto* h = o->AddComponent<Holder>();
    auto* bystander = world.CreateObject("Other")->AddComponent<Bystander>();
    int steps = 0;
    h->StartRoutine(ThrowsAfterAFrame(steps));
    EXPECT_THROW(world.Frame(1.0f / 60.0f), std::runtime_error);
    EXPECT_EQ(steps, 2);
    // The routine is removed even though its exception leaves Frame.
    EXPECT_EQ(world.RoutineCount(), 0u);
    // The frame walk was unwound cleanly: later frames run everything again.
    EXPECT_FALSE(world.InFrameWalk());
    EXPECT_EQ(World::Current(), &world);
    // Counted from here, because whether the bystander was updated in the aborted frame is left
    // open.
    int before = bystander->updates;
    Frames(2);
    EXPECT_EQ(bystander->updates, before + 2);
}

TEST_F(FaultFixture, ATweenCallbackThatThrowsEndsItsTween)
{
    world.SetStrict(false);
    SceneObject* o = world.CreateObject("Animated");
    int calls = 0;
    // The tween lasts 1 s and the five frames below cover only about 0.08 s, so a single call
    // means that the fault ended it, not its duration.
    Tweens::Value(o, 0.0f, 1.0f, 1.0f,
                  [&](float)
                  {
                      ++calls;
                      throw std::runtime_error("bad value");
                  });
    TraceCapture capture;
    Frames(5);
    EXPECT_EQ(calls, 1);
    std::vector<std::string> errors = Errors(capture);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "A tween callback on 'Animated' threw: bad value (logged once; the frame went on)");

    world.SetStrict(true);
    // The same world is now strict, so a delayed call's exception must leave Frame as well; two
    // frames are allowed for the zero delay to run out.
    Tweens::DelayedCall(o, 0.0f, [] { throw std::runtime_error("late"); });
    EXPECT_THROW(Frames(2), std::runtime_error);
}

TEST_F(FaultFixture, EachComponentIsLoggedOnItsOwn)
{
    world.SetStrict(false);
    Thrower::failing = EngineCall::Update;
    world.CreateObject("A")->AddComponent<Thrower>();
    world.CreateObject("B")->AddComponent<Thrower>();
    TraceCapture capture;
    // Two components throwing in three frames make six faults but only two log lines, in the order
    // the objects were created.
    Frames(3);
    std::vector<std::string> errors = Errors(capture);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("'A'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'B'"), std::string::npos) << errors[1];
}
