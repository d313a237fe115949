// Engine frame cost and template instantiation. Heap allocations are counted by replacing the
// global allocation functions; steady-state frames must allocate nothing.

#include "platform/physics/TriggerVolume.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
class Spinner : public ComponentT<Spinner>
{
public:
    // The "type" string that the JSON built in BM_Instantiate500 uses to ask for this component,
    // so the two must change together.
    static constexpr const char* TYPE = "BenchSpinner";
    Spinner() { UseUpdate(); }
    float angle = 0.0f;
    // One float addition per frame, so 2,000 of these measure mostly what the engine spends
    // reaching each Update.
    void Update() override { angle += world().time.deltaTime; }
};
SQ_REGISTER_COMPONENT(Spinner)

class Mover : public ComponentT<Mover>
{
public:
    static constexpr const char* TYPE = "BenchMover";
    Mover() { UseUpdate(); }
    void Update() override
    {
        // A local copy: the step along the road only takes effect once SetPosition writes it back.
        Vector3 p = transform().Position();
        p.z += 0.1f;
        // Back to the start of the road past 300, just beyond the last element at z = 293, so the
        // movers keep meeting elements however many frames run. At 0.1 a frame, a lap from zero
        // takes about 3,000 frames.
        if (p.z > 300.0f) p.z = 0.0f;
        transform().SetPosition(p);
    }
};
SQ_REGISTER_COMPONENT(Mover)
} // namespace

static void BM_EngineFrame(benchmark::State& state)
{
    World world;
    world.MakeCurrent();
    world.CreateScene("Bench");
    for (int i = 0; i < 2000; ++i)
        world.CreateObject("Obj")->AddComponent<Spinner>();
    // Track elements along a road, and the player's six moving parts.
    for (int i = 0; i < 294; ++i)
    {
        SceneObject* o = world.CreateObject("Element");
        o->layer = 10;
        // Three lanes at x = -2, 0 and 2, one element per unit of z: i = 4 lands at (0, 0, 4). The
        // moving parts stay at x = 0, in line with every third element.
        o->transform.SetPosition({static_cast<float>((i % 3) - 1) * 2.0f, 0.0f, static_cast<float>(i)});
        o->AddComponent<TriggerVolume>();
    }
    for (int i = 0; i < 6; ++i)
    {
        SceneObject* o = world.CreateObject("Part");
        o->layer = 9;
        o->transform.SetPosition({0.0f, 0.5f, static_cast<float>(i) * 0.3f});
        o->AddComponent<TriggerVolume>()->dynamic = true;
        o->AddComponent<Mover>();
    }
    // Warm-up: Start calls run and the movers make a full lap, so every list has reached its size.
    for (int i = 0; i < 3100; ++i)
        world.Frame(1.0f / 60.0f);
    // Read only after the warm-up, so setup and first-time growth stay out of the difference taken
    // below.
    long before = AllocationCount();
    for (int i = 0; i < 3000; ++i)
        world.Frame(1.0f / 60.0f);
    // Taken over a fixed 3,000 frames, about one lap, outside the timed loop, so the figure does
    // not depend on how many iterations the library picks. Dividing as double keeps rare
    // allocations visible: 3 in all gives 0.001.
    state.counters["allocsPerFrame"] = static_cast<double>(AllocationCount() - before) / 3000.0;
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
    state.counters["objects"] = static_cast<double>(world.ObjectCount());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

static void BM_Instantiate500(benchmark::State& state)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "sq_bench_tpl";
    fs::create_directories(dir);
    {
        // A road of 25 sections, 19 elements each: 500 objects with transforms and components.
        nlohmann::json root = {{"name", "Level"}, {"children", nlohmann::json::array()}};
        // Sections start 20 units apart and their gems sit at local z 0 to 18, so neighbouring
        // sections do not overlap.
        for (int s = 0; s < 25; ++s)
        {
            nlohmann::json section = {{"name", "Section" + std::to_string(s)},
                                      {"position", {0, 0, s * 20}},
                                      {"children", nlohmann::json::array()}};
            for (int e = 0; e < 19; ++e)
                section["children"].push_back(
                    {{"name", "Gem" + std::to_string(e)},
                     {"layer", 10},
                     {"position", {e % 3 - 1, 0.5, e}},
                     {"components",
                      {{{"type", "TriggerVolume"}, {"size", {1, 1, 1}}}, {{"type", "BenchSpinner"}}}}});
            root["children"].push_back(section);
        }
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before LoadTemplate reads it.
        std::ofstream(dir / "Level500.json") << root.dump();
    }
    World world;
    world.MakeCurrent();
    world.CreateScene("Bench");
    world.resources().SetRoot(dir);
    // Loaded once, ahead of the loop: the timing covers instantiation, not reading the file.
    const Template* tpl = world.resources().LoadTemplate(world, "Level500");
    if (!tpl)
    {
        state.SkipWithError("template failed to load");
        return;
    }
    for (auto _ : state)
    {
        SceneObject* o = tpl->Instantiate(world);
        benchmark::DoNotOptimize(o);
        // Destruction is left out of the timing, but must happen each round, or the copies would
        // pile up in the world and later iterations would run in a fuller one.
        state.PauseTiming();
        world.DestroyImmediate(o);
        state.ResumeTiming();
    }
    // Worked out from the loops above, not counted in the world: the root, 25 sections and 475
    // gems make 501.
    state.counters["objects"] = 1 + 25 + 25 * 19;
    fs::remove_all(dir);
}
BENCHMARK(BM_Instantiate500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
