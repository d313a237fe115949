/*
 * Runs small worlds frame by frame and checks when components are called, copied and destroyed.
 * The test components write their callbacks to one shared log or count them, and the tests compare
 * the log's order and the counts after a chosen number of frames. The fixture makes its world
 * current and opens a scene before anything is created, then empties the log. Fixed steps,
 * routines, trigger contacts and the pause and quit notices are driven through the same world.
 */
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace sq;

namespace
{
// Shared by all the components here and not tied to a world, so it outlives each test and has to
// be cleared before the calls of interest.
std::vector<std::string> g_calls;

class Counting : public ComponentT<Counting>
{
public:
    static constexpr const char* TYPE = "Counting";
    // Asks for each of the per-frame calls that this class wants to receive.
    Counting()
    {
        UseUpdate();
        UseFixedUpdate();
        UseLateUpdate();
    }
    std::string tagName = "c";
    int updates = 0, fixedUpdates = 0, triggers = 0;
    Ref<SceneObject> other;
    // Only the authored values are listed; the counters are left out as runtime state.
    void Fields(FieldVisitor& v) override
    {
        v.Field("tagName", tagName);
        v.Field("other", other);
    }
    // Runs inside AddComponent, before a test can set the tag, so it logs the default "c" whatever
    // name the component gets later.
    void Awake() override { g_calls.push_back(tagName + ":Awake"); }
    void OnEnable() override { g_calls.push_back(tagName + ":OnEnable"); }
    void Start() override { g_calls.push_back(tagName + ":Start"); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { g_calls.push_back(tagName + ":OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tagName + ":OnDestroy"); }
    void OnTriggerEnter(TriggerVolume&) override { ++triggers; }
};
SQ_REGISTER_COMPONENT(Counting)

// Takes another object down with it, at once, from its own OnDestroy.
class TakesDown : public ComponentT<TakesDown>
{
public:
    static constexpr const char* TYPE = "TakesDown";
    Ref<SceneObject> victim;
    void OnDestroy() override
    {
        g_calls.push_back("takesDown:OnDestroy");
        // Starts a second destruction while the one that called this is still under way. The
        // reference is tested first because the victim may already be gone.
        if (victim) Object()->world().DestroyImmediate(victim.Get());
    }
};
SQ_REGISTER_COMPONENT(TakesDown)

struct Fixture : ::testing::Test
{
    World world;
    Fixture()
    {
        world.MakeCurrent();
        world.CreateScene("Main");
        g_calls.clear();
    }
    // Every frame lasts 1/60 s, the figure behind the frame counts in the tests.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            world.Frame(1.0f / 60.0f);
    }
};
} // namespace

TEST_F(Fixture, LifecycleRunsInOrderAndDestructionIsDeferred)
{
    SceneObject* o = world.CreateObject("A");
    auto* c = o->AddComponent<Counting>();
    // Attaching wakes and enables the component at once, while Start waits for the first frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    Frames(1);
    EXPECT_EQ(g_calls.back(), "c:Start");
    EXPECT_EQ(c->updates, 1);
    // An inactive object gets no updates: the two frames add nothing, and the count goes on from 1
    // when it is active again.
    o->SetActive(false);
    Frames(2);
    EXPECT_EQ(c->updates, 1);
    o->SetActive(true);
    Frames(1);
    EXPECT_EQ(c->updates, 2);
    Ref<Counting> ref(c);
    world.Destroy(o);
    EXPECT_TRUE(ref); // still there until the frame ends
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(g_calls.back(), "c:OnDestroy");
    // The entry before the last, so the component is disabled before it is destroyed.
    EXPECT_EQ(*(g_calls.end() - 2), "c:OnDisable");
}

TEST_F(Fixture, DestructionStartedFromOnDestroyFinishesBothTrees)
{
    // Builds a root with two children, each logging under its own name: "a" gives a, a1 and a2.
    auto tree = [&](const std::string& name)
    {
        SceneObject* root = world.CreateObject(name);
        root->AddComponent<Counting>()->tagName = name;
        for (const char* leaf : {"1", "2"})
        {
            SceneObject* child = world.CreateObject(name + leaf);
            child->transform.SetParent(&root->transform, false);
            child->AddComponent<Counting>()->tagName = name + leaf;
        }
        return root;
    };
    SceneObject* a = tree("a");
    SceneObject* b = tree("b");
    a->AddComponent<TakesDown>()->victim = b;
    // References are gathered while both trees are alive, because the raw pointers must not be
    // followed after the destruction.
    std::vector<Ref<SceneObject>> all{a, b};
    for (SceneObject* root : {a, b})
        for (int i = 0; i < 2; ++i)
            all.push_back(root->transform.GetChild(i)->Owner());
    Frames(1);
    g_calls.clear();
    world.Destroy(a);
    Frames(1);
    for (const Ref<SceneObject>& o : all)
        EXPECT_FALSE(o);
    // Exactly one call each: a count of 0 would mean an object was skipped when the second walk
    // began inside the first, and 2 that both walks reached it.
    for (const char* tag : {"a", "a1", "a2", "b", "b1", "b2"})
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), std::string(tag) + ":OnDestroy"), 1) << tag;

    // The storage the walks share is fit for the next destruction.
    SceneObject* c = tree("c");
    // Child 1 is the second leaf, "c2", the name looked for in the log below.
    Ref<SceneObject> leaf(c->transform.GetChild(1)->Owner());
    world.Destroy(c);
    Frames(1);
    EXPECT_FALSE(leaf);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), std::string("c2:OnDestroy")), 1);
}

TEST_F(Fixture, FixedStepsFollowGameTime)
{
    SceneObject* o = world.CreateObject("A");
    auto* c = o->AddComponent<Counting>();
    Frames(60); // one second at 60 fps: fifty 0.02 s steps
    EXPECT_EQ(c->fixedUpdates, 50);
    // Stopped game time adds no fixed steps, however many frames run.
    world.time.timeScale = 0.0f;
    Frames(10);
    EXPECT_EQ(c->fixedUpdates, 50);
}

TEST_F(Fixture, InstantiateRemapsInternalReferencesOnly)
{
    SceneObject* outside = world.CreateObject("Outside");
    SceneObject* root = world.CreateObject("Root");
    SceneObject* child = world.CreateObject("Child");
    child->transform.SetParent(&root->transform, false);
    auto* rc = root->AddComponent<Counting>();
    // The root points inside its own tree and the child points out of it. In the copy the first
    // must lead to the new child, the second still to the same outside object.
    rc->other = child;
    auto* cc = child->AddComponent<Counting>();
    cc->other = outside;
    SceneObject* copy = world.Instantiate(*root);
    auto* copyRc = copy->GetComponent<Counting>();
    ASSERT_NE(copyRc, nullptr);
    EXPECT_EQ(copyRc->other.Get(), copy->transform.GetChild(0)->Owner());
    EXPECT_EQ(copy->transform.GetChild(0)->Owner()->GetComponent<Counting>()->other.Get(), outside);
}

TEST_F(Fixture, RoutinesWaitGameTimeAndDieWithTheirObject)
{
    SceneObject* o = world.CreateObject("A");
    auto* c = o->AddComponent<Counting>();
    int stage = 0;
    // The coroutine keeps a reference to the caller's int across its waits, so that int must
    // outlive the routine. The lambda captures nothing, so the suspended body does not depend on
    // the lambda object.
    auto routine = [](int& s) -> Routine
    {
        s = 1;
        co_await WaitSeconds{0.5f};
        s = 2;
        co_await WaitFrame{};
        s = 3;
    };
    c->StartRoutine(routine(stage));
    // Starting a routine runs it up to its first wait at once, with no frame needed.
    EXPECT_EQ(stage, 1);
    // 29 frames make 0.483 s, short of the 0.5 s wait, and the 30th completes it.
    Frames(29);
    EXPECT_EQ(stage, 1);
    Frames(1);
    EXPECT_EQ(stage, 2);
    Frames(1);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(world.RoutineCount(), 0u);

    int s2 = 0;
    c->StartRoutine(routine(s2));
    // Deactivating the object ends its routine. The 60 frames that follow are twice the wait, yet
    // the stage stays at 1 and no routine remains.
    o->SetActive(false);
    Frames(60);
    EXPECT_EQ(s2, 1);
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(Fixture, TriggerContactBeginsOncePerPairAndHonoursLayers)
{
    SceneObject* a = world.CreateObject("A");
    auto* va = a->AddComponent<TriggerVolume>();
    va->dynamic = true;
    auto* ca = a->AddComponent<Counting>();
    SceneObject* b = world.CreateObject("B");
    b->layer = 10;
    b->AddComponent<TriggerVolume>();
    auto* cb = b->AddComponent<Counting>();
    // The volumes overlap through all ten frames, but each side is told only once, when the
    // contact begins.
    Frames(10);
    EXPECT_EQ(ca->triggers, 1);
    EXPECT_EQ(cb->triggers, 1);
    // Moving five units away ends the contact, so coming back begins a new one and the count
    // reaches 2.
    a->transform.SetPosition({5, 0, 0});
    Frames(3);
    a->transform.SetPosition({0, 0, 0});
    Frames(3);
    EXPECT_EQ(ca->triggers, 2);
    // Clears bit 10, the layer of the other object. The volumes then part and meet again, since
    // only a fresh contact could raise the count.
    va->mask = ~(1u << 10);
    a->transform.SetPosition({5, 0, 0});
    Frames(3);
    a->transform.SetPosition({0, 0, 0});
    Frames(3);
    EXPECT_EQ(ca->triggers, 2);
}

namespace
{
// Each notice it hears is written down as "<tag>:pause" or "<tag>:quit".
class NoticeKind : public ComponentKind<NoticeKind>
{
public:
    std::string tag;
    void OnApplicationQuit() override { g_calls.push_back(tag + ":quit"); }
};
// Overrides nothing itself: its quit handler comes from NoticeKind, which tests that inherited
// overrides are noticed too.
class HearsQuitByItsBase : public ComponentT<HearsQuitByItsBase, NoticeKind>
{
public:
    static constexpr const char* TYPE = "HearsQuitByItsBase";
};
class HearsPause : public ComponentT<HearsPause>
{
public:
    static constexpr const char* TYPE = "HearsPause";
    std::string tag;
    void OnApplicationPause(bool) override { g_calls.push_back(tag + ":pause"); }
};
class HearsNothing : public ComponentT<HearsNothing>
{
public:
    static constexpr const char* TYPE = "HearsNothing";
};
} // namespace

TEST_F(Fixture, TheNoticesReachEveryClassThatOverridesThemInObjectOrder)
{
    // The flags belong to the component type and must match the handlers it overrides or inherits,
    // each notice on its own.
    EXPECT_FALSE(COMPONENT_TYPE<HearsNothing>.hearsPause);
    EXPECT_FALSE(COMPONENT_TYPE<HearsNothing>.hearsQuit);
    EXPECT_TRUE(COMPONENT_TYPE<HearsQuitByItsBase>.hearsQuit);
    EXPECT_FALSE(COMPONENT_TYPE<HearsQuitByItsBase>.hearsPause);
    EXPECT_TRUE(COMPONENT_TYPE<HearsPause>.hearsPause);
    EXPECT_FALSE(COMPONENT_TYPE<HearsPause>.hearsQuit);
    for (const char* tag : {"a", "b", "c"})
    {
        SceneObject* o = world.CreateObject(tag);
        o->AddComponent<HearsNothing>();
        o->AddComponent<HearsPause>()->tag = tag;
        o->AddComponent<HearsQuitByItsBase>()->tag = tag;
    }
    // A copy's components are made by cloning, not attached one by one.
    world.Instantiate(*world.FindObject("a"));
    world.Frame(1.0f / 60.0f);
    g_calls.clear();
    world.BroadcastPause(true);
    world.BroadcastQuit();
    // The copy of "a" was created last and so hears each notice last, under the tag it was cloned
    // with. Every pause precedes every quit because the two broadcasts are separate passes.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:pause", "b:pause", "c:pause", "a:pause", "a:quit",
                                                 "b:quit", "c:quit", "a:quit"}));
}
