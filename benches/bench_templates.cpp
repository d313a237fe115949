// Reading and building templates from the shipped files. BM_Parse reads one file's text into a
// JSON tree, through the general parser (nlohmann-json as the resources used it, with the depth
// check at every value) or through the quick reader the resources use now. BM_LoadLevelInNewWorld
// is what each new world pays for a level: the level template and everything it names read and
// built in a fresh world, then copied into the scene; from the second iteration on the process
// has met every text before, as a playtest's later levels have.
// Run with --benchmark_enable_random_interleaving=true so that the pairs share the machine's load.

#include "platform/json/QuickJson.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
const char* const FILES[] = {"Levels/Level30", "Scenes/Home", "Scenes/Gameplay"};

std::string FileText(int64_t index)
{
    Resources resources;
    return resources.ReadText(FILES[index], ".json").value_or("");
}

nlohmann::json GeneralParse(const std::string& text)
{
    bool tooDeep = false;
    auto cb = [&](int d, nlohmann::json::parse_event_t ev, nlohmann::json&)
    {
        if ((ev == nlohmann::json::parse_event_t::object_start ||
             ev == nlohmann::json::parse_event_t::array_start) &&
            d > Resources::MAX_RESOURCE_DEPTH)
            tooDeep = true;
        return !tooDeep;
    };
    return nlohmann::json::parse(text, cb, true, false);
}
} // namespace

static void BM_ParseGeneral(benchmark::State& state)
{
    const std::string text = FileText(state.range(0));
    if (text.empty()) return state.SkipWithError("no such file in the assets");
    for (auto _ : state)
        benchmark::DoNotOptimize(GeneralParse(text));
    state.SetLabel(FILES[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseGeneral)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

static void BM_ParseQuick(benchmark::State& state)
{
    const std::string text = FileText(state.range(0));
    if (text.empty()) return state.SkipWithError("no such file in the assets");
    for (auto _ : state)
    {
        nlohmann::json doc;
        if (!QuickJson::Parse(text, Resources::MAX_RESOURCE_DEPTH, doc))
            return state.SkipWithError("the quick reader refused a shipped file");
        benchmark::DoNotOptimize(doc);
    }
    state.SetLabel(FILES[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseQuick)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

static void BM_LoadLevelInNewWorld(benchmark::State& state)
{
    size_t objects = 0;
    for (auto _ : state)
    {
        auto world = std::make_unique<World>();
        world->MakeCurrent();
        world->CreateScene("Bench");
        const Template* tpl = world->resources().LoadTemplate(*world, "Levels/Level30");
        if (!tpl) return state.SkipWithError("no level 30 in the assets");
        SceneObject* level = tpl->Instantiate(*world);
        benchmark::DoNotOptimize(level);
        objects = world->ObjectCount();
        state.PauseTiming(); // the world's teardown is not what is measured
        world.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadLevelInNewWorld)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
