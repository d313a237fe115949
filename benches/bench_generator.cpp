// The level generator on the shipped road and pattern templates: one GenerateLevel (a road drawn
// and built, strength groups with their growth, filling, layout, the kicker, the theme, the road
// mesh and element placement, the section chain) per iteration, at three difficulties. The
// templates are loaded and cached before timing, as they are after a generator's first call.

#include "level/ElementAnalysis.h"
#include "level/Level.h"
#include "platform/core/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"

#include <benchmark/benchmark.h>

using namespace sq;

static void BM_GenerateLevel(benchmark::State& state)
{
    World world;
    world.MakeCurrent();
    world.CreateScene("Bench");
    const Template* tpl = world.resources().LoadTemplate(world, "Generator");
    ElementAnalysis* gen = tpl ? tpl->Instantiate(world)->GetComponent<ElementAnalysis>() : nullptr;
    if (!gen)
    {
        state.SkipWithError("no generator in the assets");
        return;
    }
    const float difficulty = static_cast<float>(state.range(0)) / 100.0f;
    Random::InitState(1);
    // Warm the template cache: every pool entry once.
    for (int i = 0; i < 20; ++i)
        if (Level* l = gen->GenerateLevel(difficulty)) world.DestroyImmediate(l->Object());
    uint64_t seed = 1;
    size_t patterns = 0;
    for (auto _ : state)
    {
        Random::InitState(seed++);
        LevelPlan plan;
        Level* level = gen->GenerateLevel(difficulty, &plan);
        benchmark::DoNotOptimize(level);
        patterns += plan.entries.size();
        state.PauseTiming();
        if (level) world.DestroyImmediate(level->Object());
        state.ResumeTiming();
    }
    state.counters["patterns"] = benchmark::Counter(static_cast<double>(patterns) / state.iterations());
}
BENCHMARK(BM_GenerateLevel)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
