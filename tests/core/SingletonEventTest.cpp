/*
 * Checks what lasts across scene loads and worlds: singletons, objects kept by `DontDestroy`,
 * event listeners and the `GameConst` asset. Tests on the fixture build objects in its current
 * world, and those about loading replace the scene and run a frame before looking at what is left.
 * Listeners write their ids into a log owned by the test, so the log shows who was called and in
 * what order. The asset tests also make worlds of their own, since the asset is read once per
 * world.
 */
#include "core/DontDestroy.h"
#include "core/EventManager.h"
#include "core/GameConst.h"
#include "platform/resources/Resources.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
// The smallest possible singleton: it adds just a type name, which shows up in the object's name
// and in the warning logged after shutdown.
class Service : public Singleton<Service>
{
public:
    static constexpr const char* TYPE = "Service";
};
SQ_REGISTER_COMPONENT(Service)

struct Listener : ComponentT<Listener>
{
    static constexpr const char* TYPE = "Listener";
    // Borrowed from the test, which must set it before any event reaches this listener, since the
    // handlers use it without a null check.
    std::vector<std::string>* log = nullptr;
    std::string id;
    void OnCoin(GameEvent, Component*, const std::any&) { log->push_back(id); }
    // Removes its own registration while the event is still being posted. The binding is built
    // anew here and has to compare equal to the one registered, which it does for the same object
    // and method.
    void RemoveSelf(GameEvent, Component*, const std::any&)
    {
        log->push_back(id);
        EventManager::Instance()->RemoveEvent(GameEvent::OnCoinChange,
                                              OnEvent::Bind(this, &Listener::RemoveSelf));
    }
};

struct CoreFixture : ::testing::Test
{
    World world;
    CoreFixture()
    {
        world.MakeCurrent();
        world.CreateScene("Gameplay");
    }
    void Frame() { world.Frame(1 / 60.f); }
};
} // namespace

TEST_F(CoreFixture, FirstInstanceIsCreatedNamedAndSurvivesSceneLoads)
{
    Service* s = Service::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Object()->name, "Service (Singleton)");
    // The second call returns the same instance and does not create another.
    EXPECT_EQ(Service::Instance(), s);
    Ref<Service> kept(s);
    // The control: a plain object of the same scene does not survive the same load.
    Ref<SceneObject> plain(world.CreateObject("Plain"));
    world.LoadScene("Other", LoadSceneMode::Single);
    Frame();
    EXPECT_FALSE(plain) << "the load left the scene's objects alone, so survival proves nothing";
    EXPECT_TRUE(kept);
    EXPECT_EQ(Service::Instance(), s);
}

TEST_F(CoreFixture, SceneInstanceIsFoundAndItsDestructionShutsTheTypeDown)
{
    SceneObject* o = world.CreateObject("InScene");
    Service* placed = o->AddComponent<Service>();
    // An instance already placed in the scene is found and used, so none is created.
    EXPECT_EQ(Service::Instance(), placed);
    world.LoadScene("Other", LoadSceneMode::Single); // the scene instance dies with its scene
    Frame();
    // Capturing starts after the load, so that just the two calls below can add lines.
    TraceCapture capture;
    EXPECT_EQ(Service::Instance(), nullptr);
    // Asked twice on purpose: the type stays shut down, and each call logs its own warning, which
    // gives the two lines.
    EXPECT_EQ(Service::Instance(), nullptr);
    auto logs = capture.OfKind("log");
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0]["level"], "warning");
    EXPECT_EQ(logs[0]["msg"], "[Singleton] Instance 'Service' already destroyed. Returning null.");
}

TEST_F(CoreFixture, DontDestroyKeepsItsObjectAcrossLoads)
{
    SceneObject* o = world.CreateObject("Keeper");
    o->AddComponent<DontDestroy>();
    Ref<SceneObject> ref(o);
    Ref<SceneObject> plain(world.CreateObject("Plain"));
    world.LoadScene("Other", LoadSceneMode::Single);
    Frame();
    EXPECT_FALSE(plain) << "the load left the scene's objects alone, so survival proves nothing";
    EXPECT_TRUE(ref);
}

TEST_F(CoreFixture, ListenersAddTwiceRemoveOnceAndRemoveWholeEvent)
{
    std::vector<std::string> log;
    auto* a = world.CreateObject("A")->AddComponent<Listener>();
    a->log = &log;
    a->id = "a";
    auto* b = world.CreateObject("B")->AddComponent<Listener>();
    b->log = &log;
    b->id = "b";
    EventManager* bus = EventManager::Instance();
    bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(a, &Listener::OnCoin));
    // The same handler registered twice is kept twice, so one post calls it twice.
    bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(a, &Listener::OnCoin));
    bus->PostNotification(GameEvent::OnCoinChange, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
    log.clear();
    // Removes one of the two equal registrations, so the next post logs a single "a".
    bus->RemoveEvent(GameEvent::OnCoinChange, OnEvent::Bind(a, &Listener::OnCoin));
    bus->RemoveEvent(GameEvent::OnCoinChange,
                     OnEvent::Bind(b, &Listener::OnCoin)); // not registered: no effect
    bus->PostNotification(GameEvent::OnCoinChange, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    log.clear();
    bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(b, &Listener::OnCoin));
    // Without a handler, the whole event is cleared: the remaining registration of `a` and the new
    // one of `b`.
    bus->RemoveEvent(GameEvent::OnCoinChange);
    bus->PostNotification(GameEvent::OnCoinChange, nullptr);
    bus->PostNotification(GameEvent::OnLevelEnd, nullptr); // nobody listens
    EXPECT_TRUE(log.empty());
}

TEST_F(CoreFixture, RemovalDuringPostSkipsTheNextListener)
{
    std::vector<std::string> log;
    std::vector<Listener*> ls;
    for (const char* id : {"x", "y", "z"})
    {
        auto* l = world.CreateObject(id)->AddComponent<Listener>();
        l->log = &log;
        l->id = id;
        ls.push_back(l);
    }
    EventManager* bus = EventManager::Instance();
    bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(ls[0], &Listener::RemoveSelf));
    bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(ls[1], &Listener::OnCoin));
    bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(ls[2], &Listener::OnCoin));
    // `x` logs and removes itself, `y` moves up into its place, and the post goes on to the next
    // place, which now holds `z`. So `y` misses this post. The test pins that behaviour, so a post
    // that walks a copy of the list would fail it.
    bus->PostNotification(GameEvent::OnCoinChange, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"x", "z"}));
}

TEST_F(CoreFixture, RedundanciesDropDestroyedListenersAfterSceneLoad)
{
    std::vector<std::string> log;
    auto* a = world.CreateObject("A")->AddComponent<Listener>();
    a->log = &log;
    EventManager* bus = EventManager::Instance();
    bus->AddListener(GameEvent::OnLevelStart, OnEvent::Bind(a, &Listener::OnCoin));
    world.LoadScene("Other", LoadSceneMode::Single);
    Frame();
    // The entry has to be gone before anything is posted, so the cleanup comes from the scene load
    // and not from the post.
    EXPECT_EQ(bus->Listeners.count(GameEvent::OnLevelStart), 0u);
    bus->PostNotification(GameEvent::OnLevelStart, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(CoreFixture, GameConstLoadsTheAssetOrFallsBackToBlank)
{
    ScratchDir dir;
    // The root has to be set before the first `Data` call, because that call settles the asset for
    // this world.
    world.resources().SetRoot(dir.Path());
    EXPECT_EQ(GameConst::Data().elementLayer.value, 0u); // missing: blank
    WriteFileBytes(dir / "GameConst.json", R"({"characterLayer": 9, "elementLayer": [10, 11]})");
    // The file exists by now, but this world has already settled on the blank asset and does not
    // look again.
    EXPECT_EQ(GameConst::Data().elementLayer.value, 0u) << "read once per world";
    {
        World next;
        // A new world reads the asset afresh and finds the file written above.
        next.MakeCurrent();
        next.resources().SetRoot(dir.Path());
        EXPECT_EQ(GameConst::Data().characterLayer, 9);
        EXPECT_TRUE(GameConst::Data().elementLayer.Contains(10));
        EXPECT_TRUE(GameConst::Data().elementLayer.Contains(11));
        EXPECT_FALSE(GameConst::Data().elementLayer.Contains(9));
    }
}

// Each world reads the asset from its own resources: a world made after an earlier one was
// destroyed must not read the earlier world's freed copy (the address sanitizer build reports
// such a read).
TEST(GameConstWorlds, EachWorldInSequenceReadsItsOwnAsset)
{
    ScratchDir dir;
    const struct
    {
        const char* text;
        int characterLayer;
        uint32_t elementLayer;
    } worlds[] = {{R"({"characterLayer": 3, "elementLayer": [4]})", 3, 1u << 4},
                  {R"({"characterLayer": 7, "elementLayer": [8, 9]})", 7, (1u << 8) | (1u << 9)},
                  {R"({"elementLayer": "bad"})", 0, 0u}};
    for (const auto& w : worlds)
    {
        SCOPED_TRACE(w.text);
        // Each round overwrites the same file before its world exists, so a value left from the
        // round before would show up as a mismatch. The last text has a bad field and must give
        // the blank asset.
        WriteFileBytes(dir / "GameConst.json", w.text);
        {
            // The inner braces destroy this world before the check below, which then runs with no
            // world at all.
            World world;
            world.MakeCurrent();
            world.resources().SetRoot(dir.Path());
            EXPECT_EQ(GameConst::Data().characterLayer, w.characterLayer);
            EXPECT_EQ(GameConst::Data().elementLayer.value, w.elementLayer);
        }
        EXPECT_EQ(GameConst::Data().elementLayer.value, 0u) << "no world: the blank asset";
    }
}
