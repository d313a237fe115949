// Stepping the tween system once per frame: 1,000 running tweens of the kinds a level keeps alive
// (patrol and spin sequences, endless moves, value tweens with callbacks).

#include "platform/scene/World.h"
#include "platform/tween/Tweens.h"

#include <benchmark/benchmark.h>

using namespace sq;

static void BM_TweenStep(benchmark::State& state)
{
    World world;
    world.MakeCurrent();
    world.CreateScene("Main");
    float sink = 0.0f;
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
    world.Frame(1.0f / 60.0f);
    Tweens& tweens = world.tweens();
    for (auto _ : state)
    {
        tweens.Step(world);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * tweens.ActiveCount());
}
BENCHMARK(BM_TweenStep)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
