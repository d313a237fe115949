/*
 * Drives the object pools and the sound player inside a `World` stepped by hand, with audio that
 * records plays and settings kept in memory. Each fixture test starts with a new world made
 * current, because the pools and `SoundManager` are reached through static calls. The tests spawn,
 * retire or play, step frames where time matters, then read back the pool's object list, the
 * recorded plays or the captured trace lines. Several warm a path up first and then require that
 * repeating it allocates nothing.
 */
#include "core/CoolPool.h"
#include "core/SimplePool.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/resources/Resources.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"
#include "services/SoundManager.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

using namespace sq;

namespace
{
// Carries no behaviour. It sits on the prototype, so finding it on a pooled object shows that the
// object was copied from there.
struct Marker : ComponentT<Marker>
{
    static constexpr const char* TYPE = "PoolTestMarker";
};
SQ_REGISTER_COMPONENT(Marker)

struct PoolFixture : ::testing::Test
{
    // The backends outlive the world that uses them.
    MemorySettingsStore store;
    RecordingAudio audio;
    // Members are destroyed in reverse order of declaration, so this has to stay below `store` and
    // `audio`.
    World world;
    SceneObject* effect = nullptr;

    PoolFixture()
    {
        // The world is made current before the scene, store and audio are set up. A test that
        // makes another world current sets the store and audio again for it.
        world.MakeCurrent();
        world.CreateScene("Gameplay");
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        effect = world.CreatePrototype("Explode");
        effect->AddComponent<Marker>();
    }
    // Steps the world by n frames of 1/60 second, so 60 frames are one second of game time at
    // normal time scale.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            world.Frame(1 / 60.f);
    }
    // Reads the pool's own list for a tag, in pool order, including inactive objects. `at` throws
    // for a tag that was never set up, and an entry whose object is gone may come out null.
    static std::vector<SceneObject*> Objects(const std::string& tag)
    {
        std::vector<SceneObject*> out;
        for (auto& r : CoolPool::Instance()->pooledDict.at(tag))
            out.push_back(r.Get());
        return out;
    }
    // Skips null entries, and counts an object only if its parents are active too.
    static int ActiveCount(const std::vector<SceneObject*>& objects)
    {
        int n = 0;
        for (SceneObject* o : objects)
            n += o && o->ActiveInHierarchy();
        return n;
    }
};
} // namespace

// ---------------------------------------------------------------- CoolPool

TEST_F(PoolFixture, InitMakesInactiveCopiesUnderThePool)
{
    CoolPool* pool = CoolPool::Instance();
    pool->Init("EXPLODE_FX_TAG", effect, 2);
    auto objects = Objects("EXPLODE_FX_TAG");
    ASSERT_EQ(objects.size(), 2u);
    for (SceneObject* o : objects)
    {
        EXPECT_FALSE(o->ActiveSelf());
        EXPECT_EQ(o->transform.Parent(), &pool->transform());
        EXPECT_NE(o->GetComponent<Marker>(), nullptr);
    }
}

TEST_F(PoolFixture, SpawnHandsOutInOrderThenGrowsAndDespawnMakesReusable)
{
    CoolPool* pool = CoolPool::Instance();
    pool->Init("EXPLODE_FX_TAG", effect, 2);
    auto objects = Objects("EXPLODE_FX_TAG");
    SceneObject* a = pool->Spawn("EXPLODE_FX_TAG");
    SceneObject* b = pool->Spawn("EXPLODE_FX_TAG");
    // Objects go out in list order, the first free one first.
    EXPECT_EQ(a, objects[0]);
    EXPECT_EQ(b, objects[1]);
    EXPECT_TRUE(a->ActiveInHierarchy());

    SceneObject* c = pool->Spawn("EXPLODE_FX_TAG"); // all in use: the pool grows
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_TRUE(c->ActiveInHierarchy());
    EXPECT_EQ(c->transform.Parent(), &pool->transform());
    EXPECT_NE(c->GetComponent<Marker>(), nullptr);
    // The new object is appended, so the earlier ones keep their places in the list.
    ASSERT_EQ(Objects("EXPLODE_FX_TAG").size(), 3u);
    EXPECT_EQ(Objects("EXPLODE_FX_TAG")[2], c);

    // With a delay of 0 the object is retired within the call: no frame runs before the check.
    pool->Despawn("EXPLODE_FX_TAG", c, 0);
    EXPECT_FALSE(c->ActiveSelf());
    // `a` and `b` are still out, so `c` is the one free object. It comes back and the list stays
    // at three.
    EXPECT_EQ(pool->Spawn("EXPLODE_FX_TAG"), c);
    EXPECT_EQ(Objects("EXPLODE_FX_TAG").size(), 3u);
}

TEST_F(PoolFixture, SpawnAsComponentAndUnknownTags)
{
    CoolPool* pool = CoolPool::Instance();
    pool->Init("SPLAT_FX_TAG", effect, 1);
    // The typed form spawns the object and returns its component of that type, or null if it has
    // none.
    EXPECT_NE(pool->Spawn<Marker>("SPLAT_FX_TAG"), nullptr);
    EXPECT_EQ(pool->Spawn<SoundManager>("SPLAT_FX_TAG"), nullptr); // the object is not one
    EXPECT_EQ(pool->Spawn("NO_SUCH_TAG"), nullptr);
    SceneObject* stray = world.CreateObject("Stray");
    // An unknown tag must leave the object alone, and a null object must be ignored. `stray` still
    // being active shows the first.
    pool->Despawn("NO_SUCH_TAG", stray, 0);
    pool->Despawn("SPLAT_FX_TAG", nullptr, 0);
    EXPECT_TRUE(stray->ActiveSelf());
}

TEST_F(PoolFixture, DelayedDespawnWaitsGameTimeAndSkipsADestroyedObject)
{
    CoolPool* pool = CoolPool::Instance();
    pool->Init("EXPLODE_FX_TAG", effect, 2);
    SceneObject* kept = pool->Spawn("EXPLODE_FX_TAG");
    SceneObject* doomed = pool->Spawn("EXPLODE_FX_TAG");
    pool->Despawn("EXPLODE_FX_TAG", kept, 5);
    pool->Despawn("EXPLODE_FX_TAG", doomed, 5);
    // The handle is taken before the object is destroyed, so that it can later show that the
    // object is gone.
    Ref<SceneObject> doomedRef(doomed);
    world.Destroy(doomed);
    // Four of the five seconds pass at normal speed.
    Frames(60 * 4);
    EXPECT_TRUE(kept->ActiveSelf());
    world.time.timeScale = 0.5f; // game time: the last second now takes two
    // 90 frames at half speed add 0.75 seconds of game time, 4.75 in all, so the object is still
    // out.
    Frames(90);
    EXPECT_TRUE(kept->ActiveSelf());
    // 40 more frames add about 0.33 seconds and pass the five-second mark at about 5.08.
    Frames(40);
    EXPECT_FALSE(kept->ActiveSelf());
    EXPECT_FALSE(doomedRef);
    // The destroyed entry is dropped and replaced at the next Init.
    pool->Init("EXPLODE_FX_TAG", effect, 2);
    auto objects = Objects("EXPLODE_FX_TAG");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], kept);
    EXPECT_NE(objects[1], nullptr);
}

// A hit spawns its effects and retires them later through a timed call. Once a run has had its
// first hits, doing so again must not touch the heap: routine frames and handles' life blocks are
// reused. (Under AddressSanitizer they come from the heap on purpose, so that it can check them.)
TEST_F(PoolFixture, AWarmPoolsSpawnAndDelayedDespawnAllocateNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "blocks are not reused under AddressSanitizer";
#endif
    CoolPool* pool = CoolPool::Instance();
    pool->Init("EXPLODE_FX_TAG", effect, 2);
    // One round of spawning two effects and retiring them. 40 frames are about 0.67 seconds,
    // longer than both delays, so each round starts with a fully free pool and never needs to grow
    // it.
    auto hit = [&]
    {
        SceneObject* a = pool->Spawn("EXPLODE_FX_TAG");
        SceneObject* b = pool->Spawn("EXPLODE_FX_TAG");
        pool->Despawn("EXPLODE_FX_TAG", a, 0.5f);
        pool->Despawn("EXPLODE_FX_TAG", b, 0.25f);
        Frames(40); // both retired
    };
    hit(); // the first hits fill the free lists
    ASSERT_EQ(ActiveCount(Objects("EXPLODE_FX_TAG")), 0);
    // The count is read after the `Objects` call above, because that helper builds a vector and
    // would itself allocate. The same holds at the end: the difference is checked before `Objects`
    // is called again.
    const long before = AllocationCount();
    for (int i = 0; i < 5; ++i)
        hit();
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(ActiveCount(Objects("EXPLODE_FX_TAG")), 0);
    EXPECT_EQ(Objects("EXPLODE_FX_TAG").size(), 2u);
    // Each delayed retirement runs as a routine, and none may be left behind.
    EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(PoolFixture, RepeatedInitResetsTheTagWithoutShrinking)
{
    CoolPool* pool = CoolPool::Instance();
    pool->Init("INCREASE_ANIMATION_TAG", effect, 3);
    auto before = Objects("INCREASE_ANIMATION_TAG");
    pool->Spawn("INCREASE_ANIMATION_TAG");
    pool->Spawn("INCREASE_ANIMATION_TAG");
    // Asking for fewer than exist keeps all three objects in their order and retires the two that
    // were out.
    pool->Init("INCREASE_ANIMATION_TAG", effect, 1);
    auto after = Objects("INCREASE_ANIMATION_TAG");
    EXPECT_EQ(after, before);
    EXPECT_EQ(ActiveCount(after), 0);
    // Asking for more tops the list up from three to five.
    pool->Init("INCREASE_ANIMATION_TAG", effect, 5);
    EXPECT_EQ(Objects("INCREASE_ANIMATION_TAG").size(), 5u);
}

TEST_F(PoolFixture, ClearForgetsEveryTagAndRemovesItsObjects)
{
    CoolPool* pool = CoolPool::Instance();
    pool->Init("EXPLODE_FX_TAG", effect, 2);
    pool->Init("SPLAT_FX_TAG", effect, 2);
    Ref<SceneObject> spawned(pool->Spawn("SPLAT_FX_TAG"));
    pool->Clear();
    // `Clear` deactivates the object and marks it destroyed at once, but the handle stays valid
    // until a frame has run. That is why these two checks come before `Frames(1)` and the empty
    // handle after it.
    EXPECT_FALSE(spawned->ActiveSelf());
    EXPECT_TRUE(spawned->Destroyed());
    EXPECT_TRUE(pool->pooledDict.empty());
    EXPECT_EQ(pool->Spawn("SPLAT_FX_TAG"), nullptr);
    Frames(1);
    EXPECT_FALSE(spawned);
    EXPECT_EQ(pool->transform().ChildCount(), 0);
}

// ---------------------------------------------------------------- SoundManager

TEST_F(PoolFixture, SoundSettingGatesEveryPlay)
{
    struct Case
    {
        // Empty means the key is absent from the store, which counts as sound on. Of the stored
        // values, 1 and 2 play while 0 and -1 do not.
        std::optional<int> stored;
        bool sounds;
    };
    const Case cases[] = {{std::nullopt, true}, {1, true}, {2, true}, {0, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // A new world for each case gives a new `SoundManager` with nothing loaded, so the clip
        // count below belongs to this case alone.
        World fresh;
        fresh.MakeCurrent();
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        // Store and recorder are shared by the cases, so both are emptied before the case's own
        // value is written.
        store.DeleteAll();
        audio.ClearPlays();
        if (c.stored) store.SetInt("SoundOn", *c.stored);
        SoundManager* sound = SoundManager::Instance();
        sound->PlaySFX("gem", 0.45f);
        EXPECT_EQ(audio.PlayCount(), c.sounds ? 1u : 0u);
        EXPECT_EQ(sound->Dict().size(), c.sounds ? 1u : 0u) << "sound off must load nothing";
    }
    // The last case's world is gone by now, so the fixture's world is made current again.
    world.MakeCurrent();
}

TEST_F(PoolFixture, TwoPlaysInOneFrameBothSoundFromOneLoad)
{
    TraceCapture capture;
    SoundManager* sound = SoundManager::Instance();
    sound->PlaySFX("hit-01", 1);
    // 0.25 * 3 + 0.2 is 0.95, the volume that the second recorded play must show.
    sound->PlaySFX("hit-01", 0.25f * 3 + 0.2f);
    auto plays = audio.Plays();
    ASSERT_EQ(plays.size(), 2u);
    // Both plays point at the same clip object, so the second one used the cached load.
    EXPECT_EQ(plays[0].clip, plays[1].clip);
    EXPECT_EQ(plays[0].clip->name, "hit-01");
    EXPECT_FLOAT_EQ(plays[1].volume, 0.95f);
    EXPECT_EQ(sound->Dict().size(), 1u);
    auto sfx = capture.OfKind("sfx");
    ASSERT_EQ(sfx.size(), 2u) << "one trace line per play, from the device only";
    EXPECT_EQ(sfx[0]["key"], "hit-01");
    EXPECT_EQ(sfx[0]["vol"], 1.0);
}

TEST_F(PoolFixture, MissingClipIsLoggedEachTimeAndNotCached)
{
    TraceCapture capture;
    SoundManager* sound = SoundManager::Instance();
    sound->PlaySFX("no-such-clip", 1);
    sound->PlaySFX("no-such-clip", 1);
    sound->PlaySFX("../GameConst", 1); // outside the folder: not a clip either
    EXPECT_EQ(audio.PlayCount(), 0u);
    // A failed load leaves no entry behind, so the second request for the same name looks again
    // and logs again.
    EXPECT_TRUE(sound->Dict().empty());
    std::vector<std::string> errors;
    // Keeps error lines alone, so other log output cannot disturb the comparison.
    for (const auto& e : capture.OfKind("log"))
        if (e["level"] == "error") errors.push_back(e["msg"]);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Sounds/no-such-clip not exist", "Sounds/no-such-clip not exist",
                                        "Sounds/../GameConst not exist"}));
}

TEST_F(PoolFixture, CachedPlayDoesNotAllocate)
{
    store.SetInt("SoundOn", 1);
    SoundManager* sound = SoundManager::Instance();
    // The first play loads the clip and may allocate, so it stays outside the count. With the
    // hundred that follow, it makes the 101 recorded plays.
    sound->PlaySFX("DM-CGS-32", 0.8f);
    long before = AllocationCount();
    for (int i = 0; i < 100; ++i)
        sound->PlaySFX("DM-CGS-32", 0.8f);
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(audio.PlayCount(), 101u);
}

// A run reads its effects as it starts, so that the first hit or pickup finds its clip loaded.
// With the sound off nothing is read: no play would use it.
TEST_F(PoolFixture, PreloadedEffectsPlayTheirFirstTimeWithoutLoading)
{
    SoundManager* sound = SoundManager::Instance();
    store.SetInt("SoundOn", 0);
    sound->PreloadSFX();
    EXPECT_TRUE(sound->Dict().empty());

    store.SetInt("SoundOn", 1);
    sound->PreloadSFX();
    // The expected number comes from the sound files on disk, so adding an effect needs no change
    // here.
    size_t clips = 0;
    for (const auto& entry : std::filesystem::directory_iterator(world.resources().Root() / "Sounds"))
        clips += entry.path().extension() == ".wav";
    // With an empty folder the remaining checks would pass without testing anything.
    ASSERT_GT(clips, 0u);
    EXPECT_EQ(sound->Dict().size(), clips);
    // The names are copied out before counting starts, because filling the vector allocates.
    std::vector<std::string> keys;
    for (const auto& [key, clip] : sound->Dict())
        keys.push_back(key);
    const long before = AllocationCount();
    for (const std::string& key : keys)
        sound->PlaySFX(key, 1);
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(audio.PlayCount(), clips);
}

// ---------------------------------------------------------------- SimplePool

TEST_F(PoolFixture, SimplePoolNamesReusesAndPlacesObjects)
{
    SceneObject* a = SimplePool::Spawn(*effect, Vector3(1, 0, 0), QuatIdentity());
    SceneObject* b = SimplePool::Spawn(*effect, Vector3(2, 0, 0), QuatIdentity());
    // Copies take the prototype's name and a running number from 1.
    EXPECT_EQ(a->name, "Explode (1)");
    EXPECT_EQ(b->name, "Explode (2)");
    EXPECT_EQ(b->transform.Position(), Vector3(2, 0, 0));
    ASSERT_NE(a->GetComponent<SimplePool::PoolMember>(), nullptr);

    SimplePool::Despawn(a);
    SimplePool::Despawn(a); // twice: still handed out only once
    EXPECT_FALSE(a->ActiveSelf());
    Quaternion turn = Euler(0, 90, 0);
    // The freed object comes back at the new position and rotation, not where it was left.
    EXPECT_EQ(SimplePool::Spawn(*effect, Vector3(0, 0, 7), turn), a);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_EQ(a->transform.Position(), Vector3(0, 0, 7));
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(a->transform.Rotation(), turn)), 1.0f, 1e-6f);
    // Had the double despawn listed `a` twice, this spawn would return it again. A third name
    // shows that a new object was made.
    SceneObject* c = SimplePool::Spawn(*effect, Vector3(0), QuatIdentity());
    EXPECT_EQ(c->name, "Explode (3)");
}

TEST_F(PoolFixture, SimplePoolPreloadsAndDestroysStrangers)
{
    SimplePool::Preload(*effect, 3);
    // Counted after the preload, so any object created by the spawns below would show up.
    size_t objects = world.ObjectCount();
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
    {
        SceneObject* o = SimplePool::Spawn(*effect, Vector3(0), QuatIdentity());
        EXPECT_TRUE(o->ActiveSelf());
        names.push_back(o->name);
    }
    EXPECT_EQ(world.ObjectCount(), objects) << "the preloaded objects are reused";
    // The order in which preloaded objects are handed out is left open, so the names are sorted
    // first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Explode (1)", "Explode (2)", "Explode (3)"}));

    TraceCapture capture;
    SceneObject* stranger = world.CreateObject("Stranger");
    // This object did not come from the pool, so it is destroyed and a message is logged instead
    // of being kept for reuse.
    SimplePool::Despawn(stranger);
    EXPECT_TRUE(stranger->Destroyed());
    auto logs = capture.OfKind("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["msg"], "Object 'Stranger' wasn't spawned from a pool. Destroying it instead.");
}
