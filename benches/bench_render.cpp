// The renderer against a reference scene, back to back in one run, offscreen at 1280x720 (run
// with LP_NUM_THREADS=2 for the figures in docs/performance.md).
//
// BM_GameAgainstReference/N plays catalogue level N with the strong bot and, for every frame,
// draws it twice into the window's framebuffer, each timed up to glFinish: once with the game's
// renderer, once as the reference, which replays the very draw lists of that frame (the same
// draw calls and triangles, the same order and depth test) with a trivial lit shader and no
// blending. Counters: median milliseconds of each, their ratio, the game's frames per second
// from its render time alone, and the fragments each writes per pixel (GL_SAMPLES_PASSED).
//
// BM_RenderLevelFrame: one frame of level 3 through the offscreen target (Render + resolve +
// glFinish), without and with 4x multisampling.

#include "benches/OffscreenWindow.h"
#include "core/Singleton.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/input/InputState.h"
#include "platform/render/Shapes.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/GlView.h"
#include "platform/render/gl/Passes.h"
#include "platform/render/gl/RenderAssets.h"
#include "platform/render/gl/SceneCollect.h"
#include "platform/render/gl/UiCollect.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "platform/ui/UIAnim.h"
#include "platform/ui/UISystem.h"
#include "run/Bot.h"
#include "run/Gameplay.h"
#include "screens/SceneMaster.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <string>
#include <vector>

using namespace sq;

namespace
{
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

const char* REFERENCE_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vColor;
void main()
{
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 n = normalize(mat3(m) * aNormal);
    vColor = iColor.rgb * (0.6 + 0.4 * max(n.y, 0.0));
    gl_Position = uViewProj * m * vec4(aPos, 1.0);
}
)";

const char* REFERENCE_FS = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A level under way in a world of its own, played by the strong bot.
struct LevelRun
{
    MemorySettingsStore store;
    RecordingAudio audio;
    InputState input;
    World world;
    std::optional<Bot> bot; // made once the world is current: it seeds its own randomness

    bool Start(int level)
    {
        world.MakeCurrent();
        bot.emplace("strong");
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        Application::SetInput(&input);
        Application::SetScreenSize(WIDTH, HEIGHT);
        input.SetScreenSize(WIDTH, HEIGHT);
        Application::SetOption("level", std::to_string(level));
        UseSceneFiles(world);
        world.LoadScene("Gameplay", LoadSceneMode::Single);
        UISystem::Of(world).SetInput(&input);
        for (int i = 0; i < 3; ++i)
            Step();
        if (!Gameplay::Instance || !Gameplay::Instance->LevelReady()) return false;
        Gameplay::Instance->Play();
        return true;
    }
    void Step()
    {
        input.BeginFrame();
        bot->Step(world, input);
        world.Frame(1.0f / 60.0f);
    }
};

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Milliseconds of `draw` up to the driver finishing it, and the samples it wrote.
template <class F> double Timed(GLuint query, GLuint& samples, F&& draw)
{
    auto t0 = std::chrono::steady_clock::now();
    glBeginQuery(GL_SAMPLES_PASSED, query);
    draw();
    glEndQuery(GL_SAMPLES_PASSED);
    glFinish();
    auto t1 = std::chrono::steady_clock::now();
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The frame's draw lists again, every mesh with the trivial shader and without blending, every
// textured quad with the renderer's own quad shader (already one texture read).
void DrawReference(GlRenderer& renderer, GlProgram& program, int viewProjLocation)
{
    GlDevice& device = renderer.Device();
    const FrameLists& lists = renderer.Lists();
    glViewport(0, 0, WIDTH, HEIGHT);
    glDisable(GL_SCISSOR_TEST);
    for (size_t i = 0; i < lists.cameraCount; ++i)
    {
        const CameraLists& camera = lists.cameras[i];
        glDepthMask(GL_TRUE);
        glClearColor(camera.background.r, camera.background.g, camera.background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        auto use = [&]
        {
            program.Use();
            glUniformMatrix4fv(viewProjLocation, 1, GL_FALSE, glm::value_ptr(camera.viewProj));
        };
        use();
        for (const MeshBatch& b : camera.opaque)
            device.DrawBatch(b);
        device.DrawQuads({TextureRef::Kind::ShadowDisc, nullptr}, camera.viewProj, camera.shadows.data(),
                         camera.shadows.size());
        use();
        if (!camera.particles.empty())
            device.DrawInstances(device.MeshFor(*BuiltinShape("cube"), nullptr), 0, camera.particles.data(),
                                 camera.particles.size());
        for (const TransparentDraw& t : camera.transparent)
            device.DrawInstances(device.MeshFor(*t.mesh, t.owner), t.subMesh, &t.instance, 1);
        for (const QuadRun& run : camera.textRuns)
            device.DrawQuads(run.texture, camera.viewProj, camera.text.data() + run.first, run.count);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The screens are the game's own in both: the reference differs only in how the world is shaded.
    DrawUiPass(device, lists.ui);
    glBindVertexArray(0);
}
} // namespace

static void BM_GameAgainstReference(benchmark::State& state)
{
    Window window;
    if (!OpenOffscreenWindow(window, state, WIDTH, HEIGHT)) return;
    GlRenderer renderer;
    GlProgram reference;
    std::string error;
    if (!renderer.Init(error) || !reference.Build("reference", REFERENCE_VS, REFERENCE_FS, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    int viewProj = reference.Uniform("uViewProj");
    GLuint query = 0;
    glGenQueries(1, &query);
    std::vector<double> game, ref, gameSamples, refSamples;
    RenderStats stats;
    {
        LevelRun run;
        if (!run.Start(static_cast<int>(state.range(0))))
        {
            state.SkipWithError("the level did not build");
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (auto _ : state)
        {
            run.Step();
            GLuint samples = 0;
            game.push_back(Timed(query, samples, [&] { renderer.Render(run.world, WIDTH, HEIGHT); }));
            gameSamples.push_back(samples);
            stats = renderer.Stats();
            ref.push_back(Timed(query, samples, [&] { DrawReference(renderer, reference, viewProj); }));
            refSamples.push_back(samples);
        }
    }
    glDeleteQueries(1, &query);
    double g = Median(game), r = Median(ref);
    state.counters["gameMs"] = g;
    state.counters["referenceMs"] = r;
    state.counters["ratio"] = r > 0.0 ? g / r : 0.0;
    state.counters["gameFps"] = g > 0.0 ? 1000.0 / g : 0.0;
    state.counters["gameFragmentsPerPixel"] = Median(gameSamples) / (WIDTH * HEIGHT);
    state.counters["referenceFragmentsPerPixel"] = Median(refSamples) / (WIDTH * HEIGHT);
    state.counters["drawCalls"] = stats.drawCalls;
    state.counters["triangles"] = static_cast<double>(stats.triangles);
}
BENCHMARK(BM_GameAgainstReference)->Arg(3)->Arg(30)->Arg(60)->Iterations(900)->Unit(benchmark::kMillisecond);

// What each pass costs in a frame of catalogue level N: every frame the game's renderer draws it
// (collect step and all), then the same lists are drawn again whole and once each with one pass
// left out, in turns that start with a different one each frame, each timed up to glFinish. Counters: the
// median of the whole replay, what leaving each pass out saves (medians of the frame-by-frame differences),
// and the part of the whole replay spent before glFinish (the main thread: GL calls, vertex shading,
// binning).
static void BM_PassCosts(benchmark::State& state)
{
    Window window;
    if (!OpenOffscreenWindow(window, state, WIDTH, HEIGHT)) return;
    GlRenderer renderer;
    std::string error;
    if (!renderer.Init(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    enum Pass
    {
        ALL,
        OPAQUE,
        SKY,
        SHADOWS,
        PARTICLES,
        TRANSPARENT,
        UI,
        BACKDROPS,
        GLOSSY,
        OTHER_OPAQUE,
        PASS_COUNT
    };
    const char* names[PASS_COUNT] = {"all",         "opaque", "sky",       "shadows", "particles",
                                     "transparent", "ui",     "backdrops", "glossy",  "otherOpaque"};
    std::vector<CameraLists> partial[PASS_COUNT - BACKDROPS];
    auto replay = [&](int without)
    {
        GlDevice& device = renderer.Device();
        const FrameLists& lists = renderer.Lists();
        device.BeginFrame();
        glViewport(0, 0, WIDTH, HEIGHT);
        glDisable(GL_SCISSOR_TEST);
        for (size_t i = 0; i < lists.cameraCount; ++i)
        {
            const CameraLists& camera = lists.cameras[i];
            ClearCamera(camera);
            // The opaque pass without a kind of batch draws lists made before the clock started.
            if (without >= BACKDROPS)
                DrawOpaquePass(device, partial[without - BACKDROPS][i]);
            else if (without != OPAQUE)
                DrawOpaquePass(device, camera);
            if (without != SKY) DrawSkyPass(device, camera);
            if (without != SHADOWS) DrawShadowPass(device, camera);
            if (without != PARTICLES) DrawParticlePass(device, camera);
            if (without != TRANSPARENT) DrawTransparentPass(device, camera);
        }
        if (without != UI) DrawUiPass(device, lists.ui);
        glBindVertexArray(0);
    };
    std::vector<double> times[PASS_COUNT];
    std::vector<double> calls;
    {
        LevelRun run;
        if (!run.Start(static_cast<int>(state.range(0))))
        {
            state.SkipWithError("the level did not build");
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        int frame = 0;
        for (auto _ : state)
        {
            run.Step();
            renderer.Render(run.world, WIDTH, HEIGHT);
            glFinish();
            const FrameLists& lists = renderer.Lists();
            for (int p = BACKDROPS; p < PASS_COUNT; ++p)
            {
                std::vector<CameraLists>& cameras = partial[p - BACKDROPS];
                cameras.assign(lists.cameras.begin(), lists.cameras.begin() + lists.cameraCount);
                for (CameraLists& camera : cameras)
                    std::erase_if(camera.opaque,
                                  [p](const MeshBatch& b)
                                  {
                                      bool glossy = b.look == LitLook::Glossy;
                                      return p == BACKDROPS ? b.backdrop
                                             : p == GLOSSY  ? !b.backdrop && glossy
                                                            : !b.backdrop && !glossy;
                                  });
            }
            // A different one goes first each frame, so that none always meets a cold cache.
            ++frame;
            for (int k = 0; k < PASS_COUNT; ++k)
            {
                int p = (k + frame) % PASS_COUNT;
                auto t0 = std::chrono::steady_clock::now();
                replay(p);
                auto t1 = std::chrono::steady_clock::now();
                glFinish();
                auto t2 = std::chrono::steady_clock::now();
                times[p].push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
                if (p == ALL) calls.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        }
    }
    state.counters["allMs"] = Median(times[ALL]);
    state.counters["mainThreadMs"] = Median(calls);
    for (int p = 1; p < PASS_COUNT; ++p)
    {
        std::vector<double> saved(times[p].size());
        for (size_t i = 0; i < saved.size(); ++i)
            saved[i] = times[ALL][i] - times[p][i];
        state.counters[std::string(names[p]) + "Ms"] = Median(saved);
    }
}
BENCHMARK(BM_PassCosts)->Arg(3)->Arg(30)->Arg(60)->Iterations(600)->Unit(benchmark::kMillisecond);

// The collect step alone (no GL): what the renderer's CPU side costs per frame of level 30.
static void BM_CollectLevelFrame(benchmark::State& state)
{
    LevelRun run;
    if (!run.Start(30))
    {
        state.SkipWithError("level 30 did not build");
        return;
    }
    for (int i = 0; i < 600; ++i)
        run.Step();
    RenderAssets assets;
    SceneCollect collect;
    UiCollector ui;
    FrameLists lists;
    for (auto _ : state)
    {
        collect.Collect(run.world, WIDTH, HEIGHT, assets, lists);
        ui.Collect(run.world, WIDTH, HEIGHT, assets, lists.ui);
        benchmark::DoNotOptimize(lists.cameras.data());
    }
    state.counters["meshObjects"] = lists.meshObjects;
}
BENCHMARK(BM_CollectLevelFrame)->Unit(benchmark::kMicrosecond);

static void BM_RenderLevelFrame(benchmark::State& state)
{
    Window window;
    if (!OpenOffscreenWindow(window, state, WIDTH, HEIGHT)) return;
    GlView view;
    view.SetSamples(static_cast<int>(state.range(0)));
    std::string error;
    if (!view.Init(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        LevelRun run;
        if (!run.Start(3))
        {
            state.SkipWithError("level 3 did not build");
            return;
        }
        for (int i = 0; i < 180; ++i)
            run.Step();
        for (auto _ : state)
        {
            view.Draw(run.world, WIDTH, HEIGHT);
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

// What a screen adds to a rendered frame of level 3: the same frame drawn without and with the UI,
// in turn (process CPU per frame, all llvmpipe threads included; the median of the pairs'
// differences is cpuMsAdded; mainThreadMsAdded is the part on the drawing thread, the rest is
// llvmpipe's raster threads). Screens 0-4: Home, Result, ChestRoom, RewardSkin, Shop. For Result,
// uiAllocsInQuietFrames counts the heap allocations of the world's frames and the UI collect step
// over the uiQuietFrames of its show in which no widget came or went. Home comes up with the
// run; Result at the end of the run the strong bot plays, pictured in the middle of its count-up and pop-ins;
// the others open over the waiting level in place of Home, once their show animations are done.
static void BM_RenderScreenOverLevel(benchmark::State& state)
{
    const int width = 1280, height = 720;
    Window window;
    if (!OpenOffscreenWindow(window, state, width, height)) return;
    GlView view;
    view.SetSamples(0);
    std::string error;
    if (!view.Init(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    static const SceneID SCREENS[] = {SceneID::Home, SceneID::Result, SceneID::ChestRoom, SceneID::RewardSkin,
                                      SceneID::Shop};
    const SceneID id = SCREENS[state.range(0)];
    const std::string screen = SceneName(id);
    MemorySettingsStore store;
    RecordingAudio audio;
    {
        World world;
        world.MakeCurrent();
        InputState input;
        Bot bot("strong");
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        Application::SetScreenSize(width, height);
        input.SetScreenSize(width, height);
        Application::SetOption("level", "3");
        UseSceneFiles(world);
        world.LoadScene("Gameplay", LoadSceneMode::Single);
        UISystem::Of(world).SetInput(&input);
        auto frames = [&](int n, bool play, auto done)
        {
            for (int i = 0; i < n && !done(); ++i)
            {
                input.BeginFrame();
                if (play) bot.Step(world, input);
                world.Frame(1.0f / 60.0f);
            }
            return done();
        };
        auto never = [] { return false; };
        frames(3, false, never);
        if (!Gameplay::Instance || !Gameplay::Instance->LevelReady())
        {
            state.SkipWithError("level 3 did not build");
            return;
        }
        frames(120, false, never);
        if (id == SceneID::Result)
        {
            Gameplay::Instance->Play();
            if (!frames(60 * 120, true, [&] { return world.IsSceneLoaded("Result"); }))
            {
                state.SkipWithError("the run never reached the result screen");
                return;
            }
            // In the middle of its show: the count-up and pop-ins under way. Frames in which no
            // widget comes or goes must allocate nothing in the UI (its frame and its collect step).
            RenderAssets assets;
            UiCollector collector;
            UiLists lists;
            long quiet = 0, quietAllocations = 0;
            for (int i = 0; i < 20; ++i)
            {
                uint64_t tree = world.TreeVersion();
                long before = AllocationCount();
                world.Frame(1.0f / 60.0f);
                collector.Collect(world, width, height, assets, lists);
                if (world.TreeVersion() == tree && i > 0)
                    ++quiet, quietAllocations += AllocationCount() - before;
            }
            state.counters["uiQuietFrames"] = static_cast<double>(quiet);
            state.counters["uiAllocsInQuietFrames"] = static_cast<double>(quietAllocations);
        }
        else if (id != SceneID::Home)
        {
            SceneMaster::Instance()->CloseScene(SceneID::Home);
            SceneMaster::Instance()->OpenScene(id);
            frames(60 * 10, false,
                   [&] { return world.IsSceneLoaded(screen) && UIAnim::Running(world) == 0; });
            frames(2, false, never);
        }
        if (!world.IsSceneLoaded(screen))
        {
            state.SkipWithError("the screen did not open");
            return;
        }
        // The driver compiles a shader variant for each new combination of state on first use:
        // that is start-up, not the frame.
        for (int i = 0; i < 10; ++i)
        {
            view.Renderer().SetDrawUi(i % 2 == 1);
            view.Draw(world, width, height);
            glFinish();
        }
        auto cpuNow = []
        {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
        };
        auto threadCpuNow = []
        {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
        };
        // Milliseconds of process CPU, of this thread's CPU (collecting, GL calls and the driver's
        // setup and binning; the raster threads do the rest) and of wall time of one frame up to
        // glFinish.
        auto frame = [&](bool ui, double& wall, double& own)
        {
            view.Renderer().SetDrawUi(ui);
            auto t0 = std::chrono::steady_clock::now();
            double c0 = cpuNow(), m0 = threadCpuNow();
            view.Draw(world, width, height);
            glFinish();
            wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            own = threadCpuNow() - m0;
            return cpuNow() - c0;
        };
        std::vector<double> without, with, added, addedOwn, wallWithout, wallWith;
        int quads = 0, draws = 0;
        for (auto _ : state)
        {
            double w0 = 0.0, w1 = 0.0, m0 = 0.0, m1 = 0.0;
            double c0 = frame(false, w0, m0);
            double c1 = frame(true, w1, m1);
            addedOwn.push_back(m1 - m0);
            quads = view.Renderer().Stats().uiQuads;
            draws = view.Renderer().Stats().drawCalls;
            without.push_back(c0);
            with.push_back(c1);
            added.push_back(c1 - c0);
            wallWithout.push_back(w0);
            wallWith.push_back(w1);
        }
        state.counters["cpuMsWithout"] = Median(without);
        state.counters["cpuMsWith"] = Median(with);
        state.counters["cpuMsAdded"] = Median(added);
        state.counters["mainThreadMsAdded"] = Median(addedOwn);
        state.counters["wallMsWithout"] = Median(wallWithout);
        state.counters["wallMsWith"] = Median(wallWith);
        state.counters["uiQuads"] = quads;
        state.counters["drawCalls"] = draws;
    }
}
BENCHMARK(BM_RenderScreenOverLevel)
    ->ArgNames({"screen"})
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
