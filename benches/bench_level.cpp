// A level of about 400 road units in six sections with 300 elements and streamed scenery:
//  - BM_LevelInit: Level.Init (finish lookup, chaining, six road polylines and meshes, element
//    placement and set-up, scenery streaming) on a fresh copy of the level each iteration.
//  - BM_LevelFrame: one world frame of a run on that level: the level's advance and character
//    placement, a stand-in character frame, a camera chase, the physics step with the blob's six
//    part volumes against the element volumes, and the contact rule. Heap allocations made inside
//    the timed frames are counted by tests/support/AllocationCounter.h.

#include "core/GameConst.h"
#include "level/Element.h"
#include "level/EnvironmentPart.h"
#include "level/GroupElement.h"
#include "level/ILevelHost.h"
#include "level/IPlayerCollider.h"
#include "level/Level.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

using namespace sq;
using RoadCreator::GroupPath;

namespace
{
constexpr int ELEMENT_LAYER = 10;
constexpr int PLAYER_LAYER = 9;

// An element that only counts its contacts.
class Marker : public ComponentT<Marker, Element>
{
public:
    static constexpr const char* TYPE = "BenchMarker";
    int hits = 0;
    void Init() override {}
    void OnHit(IPlayerCollider&) override { ++hits; }
};

// A blob part: the contact rule, as the blob's parts apply it.
class Part : public ComponentT<Part>, public IPlayerCollider
{
public:
    static constexpr const char* TYPE = "BenchPart";
    void OnTriggerEnter(TriggerVolume& other) override
    {
        Element::DeliverContact(*this, *other.Object(), "Body");
    }
};

// The run: drives the level, steers the head a little, and chases the camera anchor.
class Run : public ComponentT<Run>, public ILevelHost
{
public:
    static constexpr const char* TYPE = "BenchRun";
    Level* level = nullptr;
    Transform* character = nullptr;
    Transform* head = nullptr;
    Transform* anchor = nullptr;
    Transform* camera = nullptr;
    float speed = 10.0f;
    float phase = 0.0f;

    Run() { UseUpdate(); }
    float Speed() const override { return speed; }
    void SetSpeed(float s) override { speed = s; }
    void Win() override {}
    Transform* CharacterTransform() override { return character; }

    void Update() override
    {
        const float dt = world().time.deltaTime;
        level->DoFrame();
        phase += dt;
        head->SetLocalPosition({2.5f * std::sin(phase), 0.0f, 0.0f});
        const float k = 1.0f - std::exp(-8.0f * world().time.smoothDeltaTime);
        camera->SetPosition(Lerp(camera->Position(), anchor->Position(), k));
        camera->SetRotation(Slerp(camera->Rotation(), anchor->Rotation(), k));
    }
};

SceneObject* Child(World& world, SceneObject* parent, const char* name)
{
    SceneObject* o = world.CreatePrototype(name);
    o->transform.SetParent(&parent->transform, false);
    return o;
}

// Section-local control points: about 400 units in six sections.
const std::vector<std::vector<Vector3>> SECTIONS = {
    {{0, 0, 0}, {0, 0, 60}},
    {{0, 0, 0}, {0, 0, 40}, {30, 0, 40}},
    {{0, 0, 0}, {0, 0, 25}, {-20, 0, 50}, {-20, 0, 75}},
    {{0, 0, 0}, {0, 0, 20}, {0, 6, 45}, {0, 6, 60}},
    {{0, 0, 0}, {0, 0, 20}, {15, 0, 35}, {15, 0, 50}, {0, 0, 65}},
    {{0, 0, 0}, {0, 0, 55}},
};

// The never-active original of the level: 50 elements per section (every other one in a group of
// five) and two scenery pieces with five variants of three shapes each.
SceneObject* BuildLevelPrototype(World& world)
{
    SceneObject* root = world.CreatePrototype("BenchLevel");
    root->AddComponent<Level>()->theme = EnvironmentTheme::BlueCity;
    int id = 0;
    for (const auto& points : SECTIONS)
    {
        SceneObject* s = Child(world, root, "Road");
        s->layer = 8;
        s->AddComponent<MeshFilter>();
        s->AddComponent<MeshRenderer>();
        s->AddComponent<GroupPath>()->points = points;
        float at = 8.0f;
        for (int g = 0; g < 10; ++g, at += 5.0f)
        {
            SceneObject* group = Child(world, s, "Group");
            group->AddComponent<GroupElement>()->position = at;
            for (int e = 0; e < 5; ++e, ++id)
            {
                SceneObject* m = Child(world, e % 2 ? group : s, "Marker");
                m->layer = ELEMENT_LAYER;
                m->AddComponent<Marker>()->position =
                    e % 2 ? static_cast<float>(e) : at + static_cast<float>(e);
                auto* volume = m->AddComponent<TriggerVolume>();
                volume->center = {0, 0.75f, 0};
                volume->size = {1.5f, 1.5f, 1.5f};
            }
        }
        for (int p = 0; p < 2; ++p)
        {
            SceneObject* piece = Child(world, s, "Scenery");
            auto* part = piece->AddComponent<EnvironmentPart>();
            for (int v = 0; v < ENVIRONMENT_THEME_COUNT; ++v)
            {
                SceneObject* variant = Child(world, piece, "Variant");
                part->themes.emplace_back(variant);
                for (int k = 0; k < 3; ++k)
                {
                    SceneObject* shape = Child(world, variant, "Shape");
                    shape->transform.SetLocalPosition({(k - 1) * 14.0f, 0, 10.0f * k});
                    shape->AddComponent<MeshFilter>()->shape = "cube";
                    shape->AddComponent<MeshRenderer>();
                }
            }
        }
    }
    return root;
}

struct BenchWorld
{
    World world;
    SceneObject* prototype = nullptr;
    BenchWorld()
    {
        world.MakeCurrent();
        world.CreateScene("Gameplay");
        prototype = BuildLevelPrototype(world);
    }
};

void BM_LevelInit(benchmark::State& state)
{
    BenchWorld bench;
    World& world = bench.world;
    float length = 0.0f;
    size_t elements = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        SceneObject* copy = world.Instantiate(*bench.prototype);
        Level* level = copy->GetComponent<Level>();
        state.ResumeTiming();
        const bool ok = level->Init();
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        length = level->Length();
        elements = 0;
        for (const auto& part : level->levelParts)
            elements += static_cast<GroupPath*>(part.Get())->elements.size();
        world.DestroyImmediate(copy);
        world.Frame(0.0f); // as between runs: pending Start calls are flushed
        state.ResumeTiming();
    }
    state.counters["roadUnits"] = length;
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_LevelInit)->Unit(benchmark::kMillisecond);

void BM_LevelFrame(benchmark::State& state)
{
    BenchWorld bench;
    World& world = bench.world;
    SceneObject* levelObject = world.Instantiate(*bench.prototype);
    Level* level = levelObject->GetComponent<Level>();

    SceneObject* character = world.CreateObject("Character");
    SceneObject* head = world.CreateObject("head");
    head->transform.SetParent(&character->transform, false);
    for (int i = 0; i < 6; ++i)
    {
        SceneObject* part = world.CreateObject("Part");
        part->transform.SetParent(&head->transform, false);
        part->transform.SetLocalPosition({(i % 2 ? 0.4f : -0.4f), 0.4f * static_cast<float>(i / 2), 0});
        part->layer = PLAYER_LAYER;
        part->AddComponent<Part>();
        auto* volume = part->AddComponent<TriggerVolume>();
        volume->size = {0.5f, 0.5f, 0.5f};
        volume->dynamic = true;
    }
    SceneObject* anchor = world.CreateObject("flowCamera");
    anchor->transform.SetParent(&character->transform, false);
    anchor->transform.SetLocalPosition({0, 7, -9});
    SceneObject* camera = world.CreateObject("Camera");
    camera->AddComponent<Camera>();

    SceneObject* runObject = world.CreateObject("Run");
    Run* run = runObject->AddComponent<Run>();
    run->level = level;
    run->character = &character->transform;
    run->head = &head->transform;
    run->anchor = &anchor->transform;
    run->camera = &camera->transform;
    ILevelHost::SetCurrent(run);
    if (!level->Init())
    {
        state.SkipWithError("level did not set up");
        return;
    }

    const float frame = 1.0f / 60.0f;
    for (int i = 0; i < 120; ++i) // warm the scratch lists and the first contacts
        world.Frame(frame);

    long allocations = 0;
    long frames = 0;
    long steadyAllocations = 0; // in frames that stay on their section
    long sectionChanges = 0;
    for (auto _ : state)
    {
        if (level->iPath >= static_cast<int>(level->levelParts.size()) - 1)
        {
            state.PauseTiming();
            level->iPath = 0;
            level->travelDistance = GameConstanst::StartPosition;
            level->totalPartTravelDistance = 0.0f;
            state.ResumeTiming();
        }
        const int section = level->iPath;
        const long before = AllocationCount();
        world.Frame(frame);
        const long made = AllocationCount() - before;
        allocations += made;
        if (level->iPath == section)
            steadyAllocations += made;
        else
            ++sectionChanges;
        ++frames;
    }
    long hits = 0;
    for (Marker* m : levelObject->GetComponentsInChildren<Marker>())
        hits += m->hits;
    state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocations) / frames : 0.0;
    state.counters["steadyAllocs"] = static_cast<double>(steadyAllocations);
    state.counters["sectionChanges"] = static_cast<double>(sectionChanges);
    state.counters["hits"] = static_cast<double>(hits);
    ILevelHost::ClearCurrent(run);
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
