#include "app/GameSession.h"
#include "app/LevelCheck.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <chrono>
#include <iostream>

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
        std::cerr << "squishlane: cannot open a window (" << window.Error()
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
            std::cerr << "squishlane: " << problem << "; playing catalogue level 1 instead\n";
            sq::Log::Error(problem + "; playing catalogue level 1 instead");
            chosen.levelFile.clear();
            chosen.level = 1;
        }
    }
    GameSession session(chosen);
    std::string error;
    if (!session.Start(false, error))
    {
        std::cerr << "squishlane: " << error << "\n";
        return 1;
    }
    sq::Application::SetUrlOpener([](const std::string& address) { SDL_OpenURL(address.c_str()); });
    window.SetPauseHandler([&session](bool paused) { session.Pause(paused); });
    window.SetTargetFps(60);
    auto last = std::chrono::steady_clock::now();
    while (!window.QuitRequested() && !QuitSignalled())
    {
        session.Input().BeginFrame();
        window.PollEvents(session.Input());
        sq::PixelSize size = window.Size();
        sq::Application::SetScreenSize(size.width, size.height);
        auto now = std::chrono::steady_clock::now();
        float seconds = std::chrono::duration<float>(now - last).count();
        last = now;
        session.Frame(seconds);
        window.Clear({0.53f, 0.74f, 0.92f, 1.0f});
        window.Present();
    }
    session.Quit();
    window.Close();
    return 0;
}
