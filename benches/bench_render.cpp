// One rendered frame of catalogue level 3 at 1280x720, offscreen, a few seconds into the run:
// CPU time of Render() plus the driver finishing it, with the draw calls and triangles of the
// frame as counters. Run with LP_NUM_THREADS=2 for the figure in docs/architecture.md.

#include "core/Singleton.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/render/gl/GlView.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "platform/window/Window.h"
#include "run/Gameplay.h"
#include "screens/SceneMaster.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <epoxy/gl.h>

using namespace sq;

static void BM_RenderLevelFrame(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const int width = 1280, height = 720;
    Window window;
    if (!window.Open("bench", width, height, false))
    {
        state.SkipWithError(window.Error().c_str());
        return;
    }
    GlView view;
    view.SetSamples(static_cast<int>(state.range(0)));
    std::string error;
    if (!view.Init(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    MemorySettingsStore store;
    RecordingAudio audio;
    {
        // The world owns the application settings, so it is made current before they are set;
        // the store and audio outlive it.
        World world;
        world.MakeCurrent();
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        Application::SetScreenSize(width, height);
        Application::SetOption("level", "3");
        UseSceneFiles(world);
        world.LoadScene("Gameplay", LoadSceneMode::Single);
        for (int i = 0; i < 3; ++i)
            world.Frame(1.0f / 60.0f);
        if (!Gameplay::Instance || !Gameplay::Instance->LevelReady())
        {
            state.SkipWithError("level 3 did not build");
            return;
        }
        Gameplay::Instance->Play();
        for (int i = 0; i < 180; ++i)
            world.Frame(1.0f / 60.0f);
        for (auto _ : state)
        {
            view.Draw(world, width, height);
            glFinish();
        }
        const RenderStats& stats = view.Renderer().Stats();
        state.counters["drawCalls"] = stats.drawCalls;
        state.counters["triangles"] = static_cast<double>(stats.triangles);
        state.counters["meshObjects"] = stats.meshObjects;
        state.counters["samples"] = view.Samples();
    }
}
BENCHMARK(BM_RenderLevelFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a screen adds to a frame: level 3 with the result screen open over it (its show animations
// over), drawn with the UI (arg 1) and without it (arg 0), interleaved in one process. The CPU of
// the whole process counts, llvmpipe's raster threads included: run with LP_NUM_THREADS=2.
static void BM_RenderScreenOverLevel(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const int width = 1280, height = 720;
    Window window;
    if (!window.Open("bench", width, height, false))
    {
        state.SkipWithError(window.Error().c_str());
        return;
    }
    GlView view;
    view.SetSamples(0);
    std::string error;
    if (!view.Init(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    MemorySettingsStore store;
    RecordingAudio audio;
    {
        World world;
        world.MakeCurrent();
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        Application::SetScreenSize(width, height);
        Application::SetOption("level", "3");
        UseSceneFiles(world);
        world.LoadScene("Gameplay", LoadSceneMode::Single);
        for (int i = 0; i < 3; ++i)
            world.Frame(1.0f / 60.0f);
        if (!Gameplay::Instance || !Gameplay::Instance->LevelReady())
        {
            state.SkipWithError("level 3 did not build");
            return;
        }
        Gameplay::Instance->Play();
        for (int i = 0; i < 180; ++i)
            world.Frame(1.0f / 60.0f);
        SceneMaster::Instance()->OpenScene(SceneID::Result);
        for (int i = 0; i < 120; ++i)
            world.Frame(1.0f / 60.0f);
        if (!world.IsSceneLoaded("Result"))
        {
            state.SkipWithError("the result screen did not open");
            return;
        }
        view.Renderer().SetDrawUi(state.range(0) != 0);
        // The driver compiles a shader variant for each new combination of state on first use:
        // that is start-up, not the frame.
        for (int i = 0; i < 10; ++i)
        {
            view.Draw(world, width, height);
            glFinish();
        }
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        for (auto _ : state)
        {
            view.Draw(world, width, height);
            glFinish();
        }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-6;
        state.counters["processCpuMs"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
        state.counters["uiQuads"] = view.Renderer().Stats().uiQuads;
        state.counters["drawCalls"] = view.Renderer().Stats().drawCalls;
    }
}
BENCHMARK(BM_RenderScreenOverLevel)
    ->Arg(0)
    ->Arg(1)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
