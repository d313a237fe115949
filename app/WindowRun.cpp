/*
 * Runs the game in a window, or offscreen for a screenshot walk, and falls back to RunHeadless
 * when no window can be had. Each turn of the loop gathers input, advances the session, draws,
 * saves the pictures asked for during that frame and then presents. Pictures are read from the
 * back buffer, so they must be taken between drawing and presenting. Window, view and session are
 * created in that order, since the view needs the window's GL context. After the loop the session
 * is quit, and then the contact sheet and the timing summary are written.
 */
#include "app/ContactSheet.h"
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
#include <cstdlib>
#include <epoxy/gl.h>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>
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
    // One entry per frame, in milliseconds and in frame order; filled only when stats are asked
    // for.
    std::vector<double> ms;
    double Mean() const
    {
        double sum = 0.0;
        for (double v : ms)
            sum += v;
        return ms.empty() ? 0.0 : sum / ms.size();
    }
    // Takes p from 0 to 1 and picks a measured value without interpolating. For the times 1, 2, 3
    // and 10, p = 0.5 gives index 2, so 3. The cap on the index keeps p = 1 inside the list.
    // Sorting a copy leaves the frame order alone.
    double Percentile(double p) const
    {
        if (ms.empty()) return 0.0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
    }
};

// What the window shows now (the back buffer, before it is presented), as a PNG.
bool SaveWindowPicture(const std::filesystem::path& file, int width, int height, std::string& error)
{
    // The size is widened before multiplying, so a large window cannot overflow int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, so row y starts at y * width * 4, which the flip below
    // relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run from the bottom; a picture's from the top.
    std::vector<uint8_t> flipped(pixels.size());
    // At a height of 720, picture row 0 is copied from GL row 719 and row 719 from GL row 0.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[(height - 1 - y) * row], row, &flipped[y * row]);
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255; // a screenshot is opaque whatever the blending left in alpha
    // The error code is not looked at: if the folder could not be made, the PNG write fails and
    // reports the path.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.c_str(), width, height, 4, flipped.data(), static_cast<int>(row)))
    {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

nlohmann::ordered_json Summary(const StageTimes& t)
{
    // Two decimals are kept: 16.6667 becomes 16.67.
    auto round2 = [](double v) { return std::round(v * 100.0) / 100.0; };
    return {
        {"mean", round2(t.Mean())}, {"p50", round2(t.Percentile(0.5))}, {"p95", round2(t.Percentile(0.95))}};
}
} // namespace

// Returns 1 when the renderer or the session cannot start, or when a walk misses pictures;
// otherwise 0, or the result of RunHeadless after a fallback. A quit by signal is turned into an
// exit status by main.
int RunWindow(const LaunchOptions& launch)
{
    // A copy, because a walk changes the store and the folder before anything else reads them.
    LaunchOptions options = launch;
    const bool walk = !options.autoScreenshots.empty();
    if (walk)
    {
        // A walk is a tool run: the player's progress stays as it was, and frames are fixed steps
        // so the same build gives the same pictures.
        options.memoryStore = true;
        std::filesystem::path folder = std::filesystem::absolute(options.autoScreenshots);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
        {
            std::cerr << "squishlane: cannot create " << sq::LogText::Clean(folder.string()) << ": "
                      << ec.message() << "\n";
            return 1;
        }
        // The session and the contact sheet below both use this absolute path.
        options.autoScreenshots = folder.string();
        // Pictures need no display: SDL's offscreen driver gives a GL context through EGL.
        if (!sq::Window::DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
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
    // Only the level choice differs from options. It is settled before the session is built from
    // it, so the session does not start on a level file that failed the check.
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
    // The hooks are set before the loop, so they are in place for the first frame.
    sq::Application::SetUrlOpener([](const std::string& address) { SDL_OpenURL(address.c_str()); });
    std::vector<std::filesystem::path> pendingPictures;
    std::vector<SheetEntry> pictures;
    // A request only queues the path. It arrives while the frame is being worked out, before that
    // frame is drawn, so the loop takes the picture after DrawToWindow.
    sq::Application::SetScreenshotTaker([&pendingPictures](const std::filesystem::path& file)
                                        { pendingPictures.push_back(file); });
    window.SetPauseHandler([&session](bool paused) { session.Pause(paused); });
    window.SetTargetFps(options.maxFps);
    Bot bot(options.bot);

    StageTimes game, render, present;
    sq::RenderStats lastStats;
    double drawCalls = 0.0, triangles = 0.0;
    long frames = 0;
    // Both clocks start here, after loading, so the first frame gets a step near zero rather than
    // the load time.
    auto last = Clock::now();
    auto started = last;
    bool pictureFailed = false;
    // A frame limit of 0 or less means no limit.
    while (!window.QuitRequested() && !QuitSignalled() && !sq::Application::QuitRequested() &&
           (options.frames <= 0 || frames < options.frames))
    {
        auto t0 = Clock::now();
        // BeginFrame comes first, so events and the bot's steering both go into the frame about to
        // run.
        session.Input().BeginFrame();
        window.PollEvents(session.Input());
        if (options.botGiven) bot.Step(session.World(), session.Input());
        // Read after the events are polled, so the session, the drawing and the pictures of this
        // frame share one size.
        sq::PixelSize size = window.Size();
        sq::Application::SetScreenSize(size.width, size.height);
        // Measured from loop start to loop start, so it includes the wait in the last Present. A
        // bot or a walk ignores it and steps by 1/60 s.
        float seconds = std::chrono::duration<float>(t0 - last).count();
        last = t0;
        session.Frame(options.botGiven || walk ? 1.0f / 60.0f : seconds);
        auto t1 = Clock::now();
        view.DrawToWindow(session.World(), size.width, size.height);
        for (const std::filesystem::path& file : pendingPictures)
        {
            std::string problem;
            if (SaveWindowPicture(file, size.width, size.height, problem))
                pictures.push_back({file, file.stem().string()});
            else
            {
                std::cerr << "squishlane: " << sq::LogText::Clean(problem) << "\n";
                pictureFailed = true;
            }
        }
        // Cleared even after a failure: each request is tried once, and a failed one makes the
        // walk return 1 later.
        pendingPictures.clear();
        auto t2 = Clock::now();
        // Present waits until the frame before this one is drawn, so present times that wait.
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
    // The last frame counts once it is drawn.
    window.Finish();
    double wall = std::chrono::duration<double>(Clock::now() - started).count();
    session.Quit();
    if (walk)
    {
        std::filesystem::path sheet = std::filesystem::path(options.autoScreenshots) / "sheet.png";
        std::string problem;
        // The sheet is attempted even when pictures are missing, so a walk that was cut short
        // still shows what it saved.
        bool written = WriteContactSheet(pictures, sheet, problem);
        if (!problem.empty()) std::cerr << "squishlane: " << sq::LogText::Clean(problem) << "\n";
        for (const SheetEntry& p : pictures)
            std::cout << p.picture.string() << "\n";
        if (written) std::cout << sheet.string() << "\n";
        // Both ends count: levels 1 to 10 expect 10 pictures. Stopping early leaves fewer, and the
        // walk fails.
        const int expected = options.lastLevel - options.firstLevel + 1;
        if (!written || pictureFailed || static_cast<int>(pictures.size()) != expected)
        {
            std::cerr << "squishlane: the walk saved " << pictures.size() << " of " << expected
                      << " pictures\n";
            return 1;
        }
    }
    // The window closes as it goes out of scope, after the view: the view releases its GL objects
    // in the window's context.
    if (options.stats && frames > 0)
    {
        // The test for frames above 0 guards the divisions below. 600 frames in 10.04 s give
        // 59.76, printed as 59.8; draw calls and triangles are averages per frame.
        nlohmann::ordered_json j;
        j["frames"] = frames;
        j["framesDrawn"] = window.FramesDrawn();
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
