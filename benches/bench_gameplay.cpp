// One frame of a running level in the real gameplay scene: the controller's frame step (level
// advance, character, camera chase, progress marker), the blob's six part volumes against the
// volumes of 300 elements on the road, and everything else the engine runs each frame. Heap
// allocations inside the timed frames are counted by benches/AllocationCounter.h.

#include "benches/AllocationCounter.h"
#include "core/Singleton.h"
#include "level/Element.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "player/IPlayerCollider.h"
#include "run/Gameplay.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <nlohmann/json.hpp>

using namespace sq;
namespace fs = std::filesystem;

namespace
{
// An element that only counts its contacts.
class Marker : public ComponentT<Marker, Element>
{
public:
    static constexpr const char* TYPE = "BenchGameplayMarker";
    int hits = 0;
    void Init() override {}
    void OnHit(IPlayerCollider&) override { ++hits; }
};
SQ_REGISTER_COMPONENT(Marker)

// The shipped assets plus "Levels/Level99": six straight and curved sections, 50 elements each.
fs::path MakeAssets()
{
    fs::path dir = fs::temp_directory_path() / "sq_bench_gameplay";
    fs::remove_all(dir);
    fs::copy(SQ_ASSETS_DIR, dir, fs::copy_options::recursive);
    nlohmann::json level = {
        {"name", "Level99"}, {"components", {{{"type", "Level"}}}}, {"children", nlohmann::json::array()}};
    for (int s = 0; s < 6; ++s)
    {
        nlohmann::json points = s % 2 ? nlohmann::json{{0, 0, 0}, {0, 0, 25}, {15, 0, 45}, {15, 0, 68}}
                                      : nlohmann::json{{0, 0, 0}, {0, 0, 66}};
        nlohmann::json section = {{"template", "Sections/Road"},
                                  {"name", "Road" + std::to_string(s)},
                                  {"components", {{{"type", "GroupPath"}, {"points", points}}}},
                                  {"children", nlohmann::json::array()}};
        for (int e = 0; e < 50; ++e)
            section["children"].push_back({{"name", "E" + std::to_string(e)},
                                           {"layer", 10},
                                           {"components",
                                            {{{"type", "BenchGameplayMarker"}, {"position", 2.0f + e * 1.3f}},
                                             {{"type", "TriggerVolume"},
                                              {"size", {0.8, 0.8, 0.8}},
                                              {"center", {(e % 3 - 1) * 2.0, 0.4, 0}}}}}});
        level["children"].push_back(section);
    }
    std::ofstream(dir / "Levels" / "Level99.json") << level.dump();
    return dir;
}
} // namespace

static void BM_GameplayFrame(benchmark::State& state)
{
    static const fs::path assets = MakeAssets();
    MemorySettingsStore store;
    RecordingAudio audio;
    {
        World world;
        world.MakeCurrent();
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        Application::SetOption("level", "99");
        world.resources().SetRoot(assets);
        UseSceneFiles(world);
        world.LoadScene("Gameplay", LoadSceneMode::Single);
        for (int i = 0; i < 3; ++i)
            world.Frame(1.0f / 60.0f);
        if (!Gameplay::Instance || !Gameplay::Instance->LevelReady())
        {
            state.SkipWithError("the benchmark level did not build");
            return;
        }
        Gameplay::Instance->Play();
        for (int i = 0; i < 120; ++i)
            world.Frame(1.0f / 60.0f);
        long before = AllocationCount();
        for (auto _ : state)
            world.Frame(1.0f / 60.0f);
        state.counters["allocsPerFrame"] =
            static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
        state.counters["playing"] = Gameplay::Instance && Gameplay::Instance->IsPlaying() ? 1 : 0;
    }
}
// 1,500 frames stay inside the level's 400 units.
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500)->Repetitions(5);

BENCHMARK_MAIN();
