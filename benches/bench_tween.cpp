// Stepping the tween system once per frame: 1,000 running tweens of the kinds a level keeps alive
// (patrol and spin sequences, endless moves, value tweens with callbacks). Then ours beside tweeny
// (a header-only tween library, used by this benchmark only) on the same work, each iteration one
// frame of 1/60 s for 300 tweens: transform moves, float tweens with a callback, and starting 300
// tweens and running them out (61 frames). Compare Ours/<case> with Tweeny/<case>, e.g.
//   taskset -c 2 build/dev/bench_tween --benchmark_filter=Ours\|Tweeny --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only

#include "platform/scene/World.h"
#include "platform/tween/Tweens.h"

#include <benchmark/benchmark.h>
#include <tweeny.h>
#include <vector>

using namespace sq;

static void BM_TweenStep(benchmark::State& state)
{
    // Only the bare Step call is timed. The scene and its tweens are built once, before the loop.
    World world;
    world.MakeCurrent();
    world.CreateScene("Main");
    float sink = 0.0f;
    // Each group starts four tweens on one object (a sequence, a spin, a scale and a value), so
    // Arg(1000) makes 250 groups and Arg(100) makes 25. An argument that is not a multiple of four
    // is rounded down.
    const int groups = static_cast<int>(state.range(0)) / 4;
    for (int i = 0; i < groups; ++i)
    {
        SceneObject* o = world.CreateObject("Element");
        Transform& t = o->transform;
        Tweens::Sequence(o)
            .Append(Tweens::LocalMove(t, {2.0f, 0.0f, 0.0f}, 1.0f).SetDelay(0.5f))
            .Append(Tweens::LocalMove(t, {-2.0f, 0.0f, 0.0f}, 1.0f).SetDelay(0.5f))
            .SetLoops(-1);
        Tweens::LocalRotateEuler(t, {0.0f, 360.0f, 0.0f}, 1.3f).SetEase(Ease::Linear).SetLoops(-1);
        Tweens::Scale(t, 1.2f, 0.35f).SetEase(Ease::InOutBack).SetLoops(-1, LoopType::Yoyo);
        Tweens::Value(o, 0.0f, 1.0f, 6.0f, [&sink](float v) { sink += v; }).SetLoops(-1);
    }
    // One whole frame sets the frame time. The loop calls Step without Frame, so each iteration
    // goes on using this 1/60 s.
    world.Frame(1.0f / 60.0f);
    Tweens& tweens = world.tweens();
    for (auto _ : state)
    {
        tweens.Step(world);
        benchmark::DoNotOptimize(sink);
    }
    // Items are single tween updates, so the reported rate is per tween. Reading the count once at
    // the end is enough because the tweens loop without end and the number stays the same
    // throughout.
    state.SetItemsProcessed(state.iterations() * tweens.ActiveCount());
}
BENCHMARK(BM_TweenStep)->Arg(100)->Arg(1000);

namespace
{
constexpr int TWEENS = 300;
constexpr float FRAME = 1.0f / 60.0f;
// At 1/60 s a step, a tween of this length needs 6,000,000 steps to finish.
constexpr float LONG_SECONDS = 1.0e5f; // never ends inside a benchmark run

// The world and its 300 objects, built alike for both sides of the transform case. The pointers
// are plain ones to objects made by `world`, so they must not be used after this struct is gone.
struct Movers
{
    World world;
    std::vector<SceneObject*> objects;
    Movers()
    {
        world.MakeCurrent();
        world.CreateScene("Main");
        for (int i = 0; i < TWEENS; ++i)
            objects.push_back(world.CreateObject("Mover"));
        world.Frame(FRAME); // the frame time every Step below uses
    }
};
} // namespace

static void Ours_TransformMoves(benchmark::State& state)
{
    // The moves are started once and outlast the loop, so starting and ending them costs nothing
    // in the timing.
    Movers scene;
    for (SceneObject* o : scene.objects)
        Tweens::LocalMove(o->transform, {3.0f, 1.0f, 2.0f}, LONG_SECONDS);
    Tweens& tweens = scene.world.tweens();
    for (auto _ : state)
        tweens.Step(scene.world);
    benchmark::DoNotOptimize(scene.objects[0]->transform.LocalPosition());
}
BENCHMARK(Ours_TransformMoves);

static void Tweeny_TransformMoves(benchmark::State& state)
{
    Movers scene;
    // tweeny takes whole milliseconds: 100,000 s becomes 100,000,000, which still fits in
    // uint32_t.
    std::vector<tweeny::tween<float, float, float>> moves;
    for (int i = 0; i < TWEENS; ++i)
        moves.push_back(tweeny::from(0.0f, 0.0f, 0.0f)
                            .to(3.0f, 1.0f, 2.0f)
                            .during(static_cast<uint32_t>(LONG_SECONDS * 1000.0f))
                            .via(tweeny::easing::quadraticOut));
    // tweeny's step(float) advances by a share of the whole duration, not by seconds, so one frame
    // is (1/60) / 100,000, about 1.67e-7. An integer argument would be taken as milliseconds
    // instead.
    const float step = FRAME / LONG_SECONDS;
    for (auto _ : state)
        for (int i = 0; i < TWEENS; ++i)
        {
            // tweeny only computes the three numbers. Writing them to the transform makes this
            // side do the same work as LocalMove.
            const auto& p = moves[i].step(step);
            scene.objects[i]->transform.SetLocalPosition({p[0], p[1], p[2]});
        }
    benchmark::DoNotOptimize(scene.objects[0]->transform.LocalPosition());
}
BENCHMARK(Tweeny_TransformMoves);

static void Ours_FloatsWithACallback(benchmark::State& state)
{
    Movers scene;
    // Summing the values gives the callback a visible effect, so its calls cannot be optimised
    // away.
    float sink = 0.0f;
    for (SceneObject* o : scene.objects)
        Tweens::Value(o, 0.0f, 1.0f, LONG_SECONDS, [&sink](float v) { sink += v; });
    Tweens& tweens = scene.world.tweens();
    for (auto _ : state)
        tweens.Step(scene.world);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(Ours_FloatsWithACallback);

static void Tweeny_FloatsWithACallback(benchmark::State& state)
{
    // No scene is needed here, because these tweens touch nothing but the sum.
    float sink = 0.0f;
    std::vector<tweeny::tween<float>> values;
    for (int i = 0; i < TWEENS; ++i)
        values.push_back(tweeny::from(0.0f)
                             .to(1.0f)
                             .during(static_cast<uint32_t>(LONG_SECONDS * 1000.0f))
                             .via(tweeny::easing::quadraticOut)
                             .onStep(
                                 [&sink](float v)
                                 {
                                     sink += v;
                                     // False keeps the callback installed. On true, tweeny would
                                     // drop it after its first call and later steps would measure
                                     // less work.
                                     return false;
                                 }));
    const float step = FRAME / LONG_SECONDS;
    for (auto _ : state)
        for (auto& t : values)
            t.step(step);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(Tweeny_FloatsWithACallback);

// 300 one-second float tweens with a callback, started and stepped until every one has ended.
static void Ours_StartAndRunOut(benchmark::State& state)
{
    Movers scene;
    float sink = 0.0f;
    Tweens& tweens = scene.world.tweens();
    for (auto _ : state)
    {
        // Starting the tweens is part of the timed work, as is their ending.
        for (SceneObject* o : scene.objects)
            Tweens::Value(o, 0.0f, 1.0f, 1.0f, [&sink](float v) { sink += v; });
        // Sixty steps of 1/60 s add up to one second, but rounding can leave the sum just short,
        // so frames 0 to 60 give 61 steps.
        for (int frame = 0; frame <= 60; ++frame)
            tweens.Step(scene.world);
    }
    // Leftover tweens would pile up from one iteration to the next, and each step would then cover
    // more than 300.
    if (tweens.ActiveCount() != 0) state.SkipWithError("tweens outlived their second");
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(Ours_StartAndRunOut);

static void Tweeny_StartAndRunOut(benchmark::State& state)
{
    float sink = 0.0f;
    std::vector<tweeny::tween<float>> values;
    // clear() keeps the capacity, so the vector's own storage is allocated once, outside the
    // timing.
    values.reserve(TWEENS);
    for (auto _ : state)
    {
        values.clear();
        for (int i = 0; i < TWEENS; ++i)
            values.push_back(tweeny::from(0.0f)
                                 .to(1.0f)
                                 .during(1000)
                                 .via(tweeny::easing::quadraticOut)
                                 .onStep(
                                     [&sink](float v)
                                     {
                                         sink += v;
                                         return false;
                                     }));
        // The duration is one second, so FRAME is also the share of it that step(float) expects.
        for (int frame = 0; frame <= 60; ++frame)
            for (auto& t : values)
                t.step(FRAME);
    }
    // All the tweens get the same steps, so the first one stands for the rest.
    if (values[0].progress() < 1.0f) state.SkipWithError("tweens outlived their second");
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(Tweeny_StartAndRunOut);

BENCHMARK_MAIN();
