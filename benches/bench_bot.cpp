// The strong bot's lane planner on roads as busy as the late catalogue levels': a few dozen marks
// within its 28 units of view, its blob's width and its sideways reach at running speed. Each
// iteration plans every road of a fixed set once, as the bot does every other frame. The plain
// search (tests/support/PlainLanePlanner.h, every lane against every lane within reach) is the
// yardstick: the planner must choose exactly as it does, only sooner.

#include "run/LanePlanner.h"
#include "tests/support/PlainLanePlanner.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
struct Road
{
    std::vector<RoadMark> marks;
    float lane;
};

const std::vector<Road>& Roads()
{
    static const std::vector<Road> roads = []
    {
        std::mt19937 rng(7u);
        auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        const float weights[] = {-7.5f, -6.0f, -5.0f, -4.5f, -3.0f, 0.5f, 1.0f, 2.0f, 2.5f, 3.0f};
        std::vector<Road> out(256);
        for (Road& road : out)
        {
            road.marks.resize(std::uniform_int_distribution<size_t>(16, 48)(rng));
            for (RoadMark& m : road.marks)
            {
                const float near = uniform(-1.0f, 30.0f);
                m = {near,
                     near + uniform(0.2f, 1.2f),
                     uniform(-2.6f, 2.6f),
                     uniform(0.2f, 1.0f),
                     weights[std::uniform_int_distribution<size_t>(0, std::size(weights) - 1)(rng)],
                     std::uniform_int_distribution<int>(0, 3)(rng) == 0};
            }
            road.lane = uniform(-2.0f, 2.0f);
        }
        return out;
    }();
    return roads;
}

// The strong bot's settings at 10 units a second: 0.8 of the arrow keys' 10 units a second sideways.
constexpr float HALF_WIDTH = 0.74f, LATERAL_PER_UNIT = 0.8f, LOOKAHEAD = 28.0f;

void BM_PlanLane(benchmark::State& state)
{
    LanePlanner planner;
    float sum = 0.0f;
    for (auto _ : state)
        for (const Road& road : Roads())
            sum += planner.PlanLane(road.marks, road.lane, HALF_WIDTH, LATERAL_PER_UNIT, LOOKAHEAD);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Roads().size()));
}
BENCHMARK(BM_PlanLane)->Name("BM_PlanLane/Ours")->Unit(benchmark::kMicrosecond);

void BM_PlanLanePlain(benchmark::State& state)
{
    float sum = 0.0f;
    for (auto _ : state)
        for (const Road& road : Roads())
            sum += PlainPlanLane(road.marks, road.lane, HALF_WIDTH, LATERAL_PER_UNIT, LOOKAHEAD, 1);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Roads().size()));
}
BENCHMARK(BM_PlanLanePlain)->Name("BM_PlanLane/Plain")->Unit(benchmark::kMicrosecond);

// Both searches agree on every road, or the figures compare different work.
void BM_PlanLaneAgrees(benchmark::State& state)
{
    LanePlanner planner;
    int differ = 0;
    for (auto _ : state)
        for (const Road& road : Roads())
            differ += planner.PlanLane(road.marks, road.lane, HALF_WIDTH, LATERAL_PER_UNIT, LOOKAHEAD) !=
                      PlainPlanLane(road.marks, road.lane, HALF_WIDTH, LATERAL_PER_UNIT, LOOKAHEAD, 1);
    state.counters["differ"] = differ;
    if (differ != 0) state.SkipWithError("the planner and the plain search chose different lanes");
}
BENCHMARK(BM_PlanLaneAgrees)->Iterations(1);
} // namespace

BENCHMARK_MAIN();
