#include "app/GameSession.h"
#include "app/LevelCheck.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/input/InputState.h"
#include "platform/render/gl/GlView.h"
#include "platform/window/Window.h"
#include "run/Bot.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Per-frame CPU times of one stage, for the closing summary.
struct StageTimes
{
    std::vector<double> ms;
    double Mean() const
    {
        double sum = 0.0;
        for (double v : ms)
            sum += v;
        return ms.empty() ? 0.0 : sum / ms.size();
    }
    double Percentile(double p) const
    {
        if (ms.empty()) return 0.0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
    }
};

nlohmann::ordered_json Summary(const StageTimes& t)
{
    auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
    return {
        {"mean", round2(t.Mean())}, {"p50", round2(t.Percentile(0.5))}, {"p95", round2(t.Percentile(0.95))}};
}
} // namespace

int RunWindow(const LaunchOptions& options)
{
    if (!sq::Window::DisplayAvailable())
    {
        std::cerr << "squishlane: no display; running headless instead\n";
        return RunHeadless(options);
    }
    sq::Window window;
    if (!window.Open("Squishlane", options.width, options.height, options.fullscreen))
    {
        std::cerr << "squishlane: cannot open a window (" << sq::LogText::Clean(window.Error())
                  << "); running headless instead\n";
        return RunHeadless(options);
    }
    LaunchOptions chosen = options;
    if (!chosen.levelFile.empty())
    {
        std::string problem;
        if (!CheckLevelFile(chosen.levelFile, problem))
        {
            // The player is told and gets the first catalogue level instead.
            std::cerr << "squishlane: " << sq::LogText::Clean(problem)
                      << "; playing catalogue level 1 instead\n";
            sq::Log::Error(problem + "; playing catalogue level 1 instead");
            chosen.levelFile.clear();
            chosen.level = 1;
        }
    }
    sq::GlView view;
    // Multisampling costs a software driver more than half its frame rate: smooth edges only
    // where there is hardware, unless asked for.
    view.SetSamples(options.msaaGiven || !window.SoftwareRenderer() ? options.msaa : 0);
    std::string error;
    if (!view.Init(error))
    {
        std::cerr << "squishlane: " << error << "\n";
        return 1;
    }
    GameSession session(chosen);
    if (!session.Start(false, error) ||
        (!options.screen.empty() && !ShowOnlyScreen(session, options.screen, error)))
    {
        std::cerr << "squishlane: " << sq::LogText::Clean(error) << "\n";
        return 1;
    }
    sq::Application::SetUrlOpener([](const std::string& address) { SDL_OpenURL(address.c_str()); });
    window.SetPauseHandler([&session](bool paused) { session.Pause(paused); });
    window.SetTargetFps(options.maxFps);
    Bot bot(options.bot);

    StageTimes game, render, present;
    sq::RenderStats lastStats;
    double drawCalls = 0.0, triangles = 0.0;
    long frames = 0;
    auto last = Clock::now();
    auto started = last;
    while (!window.QuitRequested() && !QuitSignalled() && (options.frames <= 0 || frames < options.frames))
    {
        auto t0 = Clock::now();
        session.Input().BeginFrame();
        window.PollEvents(session.Input());
        if (options.botGiven) bot.Step(session.World(), session.Input());
        sq::PixelSize size = window.Size();
        sq::Application::SetScreenSize(size.width, size.height);
        float seconds = std::chrono::duration<float>(t0 - last).count();
        last = t0;
        session.Frame(options.botGiven ? 1.0f / 60.0f : seconds);
        auto t1 = Clock::now();
        view.DrawToWindow(session.World(), size.width, size.height);
        auto t2 = Clock::now();
        // Measured frames wait for the driver, so the drawing counts in present.
        if (options.stats) window.Finish();
        window.Present();
        auto t3 = Clock::now();
        ++frames;
        if (options.stats)
        {
            game.ms.push_back(Ms(t1 - t0));
            render.ms.push_back(Ms(t2 - t1));
            present.ms.push_back(Ms(t3 - t2));
            lastStats = view.Renderer().Stats();
            drawCalls += lastStats.drawCalls;
            triangles += static_cast<double>(lastStats.triangles);
        }
    }
    double wall = std::chrono::duration<double>(Clock::now() - started).count();
    session.Quit();
    // The window closes as it goes out of scope, after the view: the view releases its GL objects
    // in the window's context.
    if (options.stats && frames > 0)
    {
        nlohmann::ordered_json j;
        j["frames"] = frames;
        j["fps"] = std::round(frames / wall * 10.0) / 10.0;
        j["gameMs"] = Summary(game);
        j["renderMs"] = Summary(render);
        j["presentMs"] = Summary(present);
        j["drawCalls"] = std::round(drawCalls / frames);
        j["triangles"] = std::round(triangles / frames);
        j["samples"] = view.Samples();
        std::cout << j.dump() << std::endl;
    }
    return 0;
}
