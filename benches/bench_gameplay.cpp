// One frame of a running level in the real gameplay scene: the controller's frame step (level
// advance, character, camera chase, progress marker), the blob's six part volumes against the
// volumes of 300 elements on the road, and everything else the engine runs each frame. Heap
// allocations inside the timed frames are counted by tests/support/AllocationCounter.h.
// With SQ_ALLOCATION_STACKS set, the hit and between-hit benchmarks also print the call stack of
// every allocation in their timed frames, each stack once with its count, as object+offset lines
// for addr2line (`addr2line -f -C -p -e build/dev/bench_gameplay OFFSET`).
//
// Three levels share one road of six straight and curved sections:
// - Level99: 300 bare trigger volumes that only count contacts (the engine's floor);
// - Level98: 300 shipped elements of every kind, singles and patterns, the patrols and spinners
//   tweening, all set off the blob's path so that no frame has a hit;
// - Level97: the same mix, but the gems, growth pickups, gates and simple obstacles are moved onto
//   the blob's path (the obstacles at arm's reach, so a hit costs a part, not the run).

#include "level/Element.h"
#include "level/GroupElement.h"
#include "level/IPlayerCollider.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "player/Blob.h"
#include "player/BlobMuscle.h"
#include "player/Character.h"
#include "run/Gameplay.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace sq;
namespace fs = std::filesystem;
using nlohmann::json;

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

constexpr int SECTIONS = 6;
constexpr int ELEMENTS_PER_SECTION = 50;
constexpr float SECTION_ROOM = 64.0f; // the shorter, straight sections are 66 units long
// Far enough sideways that no pattern piece, moving or turning, reaches a blob on the centre line.
constexpr float OFF_PATH_LANE = 9.0f;

json Section(int s)
{
    json points = s % 2 ? json{{0, 0, 0}, {0, 0, 25}, {15, 0, 45}, {15, 0, 68}} : json{{0, 0, 0}, {0, 0, 66}};
    return {{"template", "Sections/Road"},
            {"name", "Road" + std::to_string(s)},
            {"components", {{{"type", "GroupPath"}, {"points", points}}}},
            {"children", json::array()}};
}

json LevelRoot(const std::string& name)
{
    return {{"name", name}, {"components", {{{"type", "Level"}}}}, {"children", json::array()}};
}

json MarkerLevel()
{
    json level = LevelRoot("Level99");
    for (int s = 0; s < SECTIONS; ++s)
    {
        json section = Section(s);
        for (int e = 0; e < ELEMENTS_PER_SECTION; ++e)
            section["children"].push_back({{"name", std::string("E").append(std::to_string(e))},
                                           {"layer", 10},
                                           {"components",
                                            {{{"type", "BenchGameplayMarker"}, {"position", 2.0f + e * 1.3f}},
                                             {{"type", "TriggerVolume"},
                                              {"size", {0.8, 0.8, 0.8}},
                                              {"center", {(e % 3 - 1) * 2.0, 0.4, 0}}}}}});
        level["children"].push_back(section);
    }
    return level;
}

// A shipped template placed on a road: its root component type, how many element templates it
// holds and how far along the road it reaches from its own distance.
struct Piece
{
    std::string templatePath;
    std::string type;
    int elements = 1;
    float length = 0.0f;
};

// Counts the element templates a pattern places and the farthest distance among them.
void Measure(const json& node, float from, Piece& piece)
{
    for (const json& child : node.value("children", json::array()))
    {
        float at = from;
        for (const json& c : child.value("components", json::array()))
            if (c.contains("position")) at = from + c["position"].get<float>();
        if (child.value("template", "").rfind("Elements/", 0) == 0)
        {
            ++piece.elements;
            piece.length = std::max(piece.length, at);
        }
        else
            Measure(child, at, piece);
    }
}

std::vector<Piece> Patterns(const fs::path& assets)
{
    std::vector<Piece> out;
    for (const char* family : {"Baby", "Block", "Color", "Obstacle"})
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(assets / "Patterns" / family))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
        {
            Piece piece{std::string("Patterns/") + family + "/" + file.stem().string(), "GroupElement", 0,
                        0.0f};
            Measure(json::parse(std::ifstream(file)), 0.0f, piece);
            out.push_back(piece);
        }
    }
    return out;
}

// Every kind that goes on a road section, as its single-element template and root component.
const std::vector<Piece>& Singles()
{
    static const std::vector<Piece> singles = {
        {"Elements/Gem", "CoinElement"},
        {"Elements/BlobPickup", "BlobElement"},
        {"Elements/Gate", "GateElement"},
        {"Elements/SimpleObstacle", "SimpleObstacle"},
        {"Elements/Key", "KeyElement"},
        {"Elements/SpeedUp", "SpeedUp"},
        {"Elements/Springs", "Springs"},
        {"Elements/Kicker", "Kicker"},
        {"Elements/MegaKicker", "MegaKicker"},
        {"Elements/BlockObstacle", "BlockObstacle"},
        {"Elements/BoxObstacle", "BoxObstacle"},
        {"Elements/CubeObstacle", "CubeObstacle"},
        {"Elements/BreakObstacle", "BreakObstacle"},
        {"Elements/MaterialObstacle", "MaterialObstacle"},
        {"Elements/PatrolObstacle", "PatrolObstacle"},
        {"Elements/SpinObstacle", "SpinObstacle"},
    };
    return singles;
}

// The lane a single goes on in the hit course, or nothing when it stays off the path.
std::optional<float> HitLane(const std::string& type)
{
    if (type == "CoinElement" || type == "BlobElement" || type == "GateElement") return 0.0f;
    // Touches the right arm only: a hit takes one part, and the next pickup gives it back.
    if (type == "SimpleObstacle") return 1.1f;
    return std::nullopt;
}

json ElementLevel(const std::string& name, const fs::path& assets, bool hitCourse)
{
    const std::vector<Piece> patterns = Patterns(assets);
    json level = LevelRoot(name);
    size_t nextPattern = 0, nextSingle = 0;
    int total = 0, side = 1;
    for (int s = 0; s < SECTIONS; ++s)
    {
        json section = Section(s);
        const size_t patternsHere = (patterns.size() - nextPattern) / (SECTIONS - s);
        int count = 0;
        float at = 2.0f;
        auto place = [&](const Piece& piece, float lane)
        {
            if (at + piece.length > SECTION_ROOM)
                throw std::runtime_error(name + ": section " + std::to_string(s) + " is full");
            std::string name = "P";
            name += std::to_string(count);
            section["children"].push_back(
                {{"template", piece.templatePath},
                 {"name", name},
                 {"components", {{{"type", piece.type}, {"position", at}, {"lane", lane}}}}});
            count += piece.elements;
            at += piece.length + 0.8f;
        };
        for (size_t p = 0; p < patternsHere; ++p, side = -side)
            place(patterns[nextPattern++], side * OFF_PATH_LANE);
        while (count < ELEMENTS_PER_SECTION)
        {
            const Piece& single = Singles()[nextSingle++ % Singles().size()];
            std::optional<float> lane = hitCourse ? HitLane(single.type) : std::nullopt;
            place(single, lane ? *lane : side * OFF_PATH_LANE);
            side = -side;
        }
        total += count;
        level["children"].push_back(section);
    }
    if (total != SECTIONS * ELEMENTS_PER_SECTION)
        throw std::runtime_error(name + ": " + std::to_string(total) + " elements");
    return level;
}

// The shipped assets plus the three benchmark levels.
const fs::path& Assets()
{
    static const fs::path dir = []
    {
        fs::path d = fs::temp_directory_path() / "sq_bench_gameplay";
        fs::remove_all(d);
        fs::copy(SQ_ASSETS_DIR, d, fs::copy_options::recursive);
        std::ofstream(d / "Levels" / "Level99.json") << MarkerLevel().dump();
        std::ofstream(d / "Levels" / "Level98.json") << ElementLevel("Level98", d, false).dump();
        std::ofstream(d / "Levels" / "Level97.json") << ElementLevel("Level97", d, true).dump();
        return d;
    }();
    return dir;
}

// The gameplay scene running catalogue level `level` of the benchmark assets, past its first
// two seconds of play.
class RunningScene
{
public:
    explicit RunningScene(const std::string& level)
    {
        m_world.emplace();
        m_world->MakeCurrent();
        // The settings and backends belong to the current world and go with it.
        Application::SetStore(&m_store);
        Application::SetAudio(&m_audio);
        Application::SetOption("level", level);
        m_world->resources().SetRoot(Assets());
        UseSceneFiles(*m_world);
        m_seed = Random::Seed();
        Restart();
    }

    // A fresh load of the gameplay scene in the same world, as the game starts each run. The
    // random source starts again too, so that every run is the same course (the gates' kinds
    // are drawn, and a run that drew too many shrinking ones would be lost).
    void Restart()
    {
        m_ready = false;
        Random::InitState(m_seed);
        m_world->LoadScene("Gameplay", LoadSceneMode::Single);
        for (int i = 0; i < 3; ++i)
            Frame();
        if (!Gameplay::Instance || !Gameplay::Instance->LevelReady()) return;
        Gameplay::Instance->Play();
        for (int i = 0; i < 120; ++i)
            Frame();
        m_ready = Playing();
    }
    ~RunningScene() { m_world.reset(); }
    RunningScene(const RunningScene&) = delete;
    RunningScene& operator=(const RunningScene&) = delete;

    bool Ready() const { return m_ready; }
    void Frame() { m_world->Frame(1.0f / 60.0f); }
    bool Playing() const { return Gameplay::Instance && Gameplay::Instance->IsPlaying(); }

    // Road elements of the level, groups left out.
    int ElementCount() const
    {
        int n = 0;
        for (Element* e : m_world->FindObjectsOfType<Element>(true))
            if (!dynamic_cast<GroupElement*>(e)) ++n;
        return n;
    }

    // What any hit of the kinds on the hit course changes: a sound played, the blob's size or its
    // attached parts.
    struct Signature
    {
        size_t sounds = 0;
        float size = 0.0f;
        int parts = 0;
        bool operator==(const Signature&) const = default;
    };
    Signature Now() const
    {
        Signature s{m_audio.PlayCount(), 0.0f, 0};
        Character* c = Gameplay::Instance ? Gameplay::Instance->GetCharacter() : nullptr;
        if (Blob* blob = c ? c->GetBlob() : nullptr)
        {
            s.size = blob->Size();
            for (size_t i = 0; i < blob->muscles.size(); ++i)
                if (BlobMuscle* m = blob->muscles[i].second.Get(); m && m->alive) s.parts |= 1 << i;
        }
        return s;
    }

private:
    MemorySettingsStore m_store;
    RecordingAudio m_audio;
    std::optional<World> m_world;
    uint64_t m_seed = 0;
    bool m_ready = false;
};

// The stacks of the allocations of one frame, kept in fixed storage so that keeping them
// allocates nothing; the frames that count are then added to the tally.
class AllocationStacks
{
public:
    static constexpr int DEPTH = 24;
    static constexpr int PER_FRAME = 256;
    using Stack = std::vector<void*>;

    static bool Wanted() { return std::getenv("SQ_ALLOCATION_STACKS") != nullptr; }

    AllocationStacks()
    {
        void* warm[DEPTH];
        backtrace(warm, DEPTH); // its first call loads the unwinder, which allocates
    }
    ~AllocationStacks() { g_allocationHook = nullptr; }
    AllocationStacks(const AllocationStacks&) = delete;
    AllocationStacks& operator=(const AllocationStacks&) = delete;

    void Begin()
    {
        m_count = 0;
        m_current = this;
        g_allocationHook = &Record;
    }
    void End() { g_allocationHook = nullptr; }
    void Keep()
    {
        for (int i = 0; i < std::min(m_count, PER_FRAME); ++i)
            ++m_tally[Stack(m_frames[i], m_frames[i] + m_depths[i])];
        m_lost += std::max(0, m_count - PER_FRAME);
    }

    void Print(const char* title) const
    {
        std::vector<std::pair<long, const Stack*>> order;
        for (const auto& [stack, count] : m_tally)
            order.emplace_back(count, &stack);
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::fprintf(stderr, "== allocations of %s by call stack (%ld beyond the per-frame room)\n", title,
                     m_lost);
        for (const auto& [count, stack] : order)
        {
            std::fprintf(stderr, "-- %ld times\n", count);
            for (void* pc : *stack)
            {
                Dl_info info{};
                if (dladdr(pc, &info) && info.dli_fname)
                    std::fprintf(
                        stderr, "   %s 0x%zx\n", info.dli_fname,
                        static_cast<size_t>(static_cast<char*>(pc) - static_cast<char*>(info.dli_fbase)) - 1);
                else
                    std::fprintf(stderr, "   ? %p\n", pc);
            }
        }
    }

private:
    static void Record(std::size_t)
    {
        AllocationStacks& self = *m_current;
        if (self.m_count < PER_FRAME)
            self.m_depths[self.m_count] = backtrace(self.m_frames[self.m_count], DEPTH);
        ++self.m_count;
    }

    static inline AllocationStacks* m_current = nullptr;
    void* m_frames[PER_FRAME][DEPTH];
    int m_depths[PER_FRAME];
    int m_count = 0;
    long m_lost = 0;
    std::map<Stack, long> m_tally;
};

void NoHitFrames(benchmark::State& state, const char* level, int minElements)
{
    RunningScene scene(level);
    if (!scene.Ready())
    {
        state.SkipWithError("the benchmark level did not build or does not play");
        return;
    }
    if (scene.ElementCount() < minElements)
    {
        state.SkipWithError("the benchmark level lacks elements");
        return;
    }
    const RunningScene::Signature start = scene.Now();
    long before = AllocationCount();
    for (auto _ : state)
        scene.Frame();
    state.counters["allocsPerFrame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["playing"] = scene.Playing() ? 1 : 0;
    if (!(scene.Now() == start)) state.SkipWithError("a frame had a hit");
}

// Frames of the hit course, each iteration one frame that has a hit (`hits`) or one that has none
// while the tweens and effects of the earlier hits play out; the other frames run untimed. A run
// that ends (lost, or near the road's end) starts again untimed, in the same world, as the game
// plays one run after another.
void CourseFrames(benchmark::State& state, bool hits)
{
    std::unique_ptr<RunningScene> scene;
    std::unique_ptr<AllocationStacks> stacks;
    if (AllocationStacks::Wanted()) stacks = std::make_unique<AllocationStacks>();
    int framesLeft = 0;
    long allocationsTimed = 0;
    // The world's first run loads what its first hits need (sound clips, the haptics' state);
    // the game plays every later run of the process in the same world.
    int run = 0;
    long laterFrames = 0, laterAllocations = 0;
    for (auto _ : state)
    {
        for (;;)
        {
            if (!scene || !scene->Playing() || framesLeft == 0)
            {
                if (scene)
                {
                    scene->Restart();
                    ++run;
                }
                else
                    scene = std::make_unique<RunningScene>("97");
                if (!scene->Ready())
                {
                    state.SkipWithError("the benchmark level did not build or does not play");
                    return;
                }
                framesLeft = 1500;
            }
            const RunningScene::Signature before = scene->Now();
            const long allocations = AllocationCount();
            if (stacks) stacks->Begin();
            const auto t0 = std::chrono::steady_clock::now();
            scene->Frame();
            const auto t1 = std::chrono::steady_clock::now();
            if (stacks) stacks->End();
            --framesLeft;
            if ((scene->Now() == before) == hits) continue;
            allocationsTimed += AllocationCount() - allocations;
            if (run > 0)
            {
                ++laterFrames;
                laterAllocations += AllocationCount() - allocations;
            }
            if (stacks) stacks->Keep();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            break;
        }
    }
    state.counters["allocsPerFrame"] =
        static_cast<double>(allocationsTimed) / static_cast<double>(state.iterations());
    state.counters["allocsPerFrameLaterRuns"] =
        laterFrames ? static_cast<double>(laterAllocations) / static_cast<double>(laterFrames) : 0.0;
    state.counters["laterRunFrames"] = static_cast<double>(laterFrames);
    if (stacks) stacks->Print(hits ? "hit frames" : "frames between hits");
}
} // namespace

static void BM_GameplayFrame(benchmark::State& state)
{
    NoHitFrames(state, "99", 0);
}
// 1,500 frames stay inside the level's 400 units.
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500)->Repetitions(5);

static void BM_GameplayFrameElements(benchmark::State& state)
{
    NoHitFrames(state, "98", SECTIONS * ELEMENTS_PER_SECTION);
}
BENCHMARK(BM_GameplayFrameElements)->Unit(benchmark::kMicrosecond)->Iterations(1500)->Repetitions(5);

static void BM_GameplayHitFrame(benchmark::State& state)
{
    CourseFrames(state, true);
}
BENCHMARK(BM_GameplayHitFrame)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(300)
    ->Repetitions(5);

static void BM_GameplayFrameBetweenHits(benchmark::State& state)
{
    CourseFrames(state, false);
}
BENCHMARK(BM_GameplayFrameBetweenHits)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1500)
    ->Repetitions(5);

BENCHMARK_MAIN();
