/*
 * Keeps settings and plugged-in backends in the current world's state and carries out the services
 * built on them. Read falls back to constant defaults when there is no world, while Write then
 * reports the mistake and hands out a scratch state. Screenshots and web addresses go to the
 * callback held in that state, or end in a log line when none is set.
 */
#include "platform/app/Application.h"

#include "platform/core/Log.h"
#include "platform/scene/PerWorld.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
// The process's start, which no world outlives.
const auto g_start = std::chrono::steady_clock::now();
const Application::State g_defaults;
} // namespace

// The reference points into the current world's state, so it must not be kept beyond that world.
const Application::State& Application::Read()
{
    World* world = World::Current();
    return world ? world->State<State>() : g_defaults;
}

Application::State& Application::Write()
{
    if (World* world = World::Current()) return world->State<State>();
    return NoWorldScratch("an application setting was changed with no world current", g_defaults);
}

double Application::RealtimeSinceStartup()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

std::filesystem::path Application::DefaultDataDir()
{
    // Only an absolute path counts; a relative or empty value falls through to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "squishlane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "squishlane";
    return std::filesystem::temp_directory_path() / "squishlane";
}

bool Application::IsOpenableUrl(std::string_view address)
{
    // One scheme, then something; no space or control byte anywhere (a browser or opener would
    // read it as a second argument or a header), and nothing that could pass for an option.
    constexpr std::string_view SCHEMES[] = {"http://", "https://", "market://"};
    if (address.size() > MAX_URL_BYTES) return false;
    // Bytes are read as unsigned so that those from 0x80 up compare as large values, not negative
    // ones.
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F || c >= 0x80) return false;
    for (std::string_view scheme : SCHEMES)
    {
        if (address.size() <= scheme.size()) continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i)
            same = std::tolower((unsigned char)address[i]) == scheme[i];
        if (same) return true;
    }
    return false;
}

void Application::CaptureScreenshot(const std::string& path)
{
    std::filesystem::path file(path);
    if (file.is_relative()) file = DataDir() / file;
    if (const ScreenshotTaker& taker = Read().screenshotTaker)
    {
        taker(file);
        return;
    }
    if (!Read().warnedNoScreenshots)
        Log::Warning("Screenshot " + file.string() + " not taken: nothing is drawn in this run");
    Write().warnedNoScreenshots = true;
}

void Application::OpenURL(const std::string& address)
{
    if (!IsOpenableUrl(address))
    {
        Log::Warning("Open URL: refused an address that is not http, https or a store page: " + address);
        return;
    }
    // Emitted before the opener is looked up, so an accepted address is traced with or without
    // one.
    Trace::Get().Emit("url", OrderedJson{{"address", address}});
    if (const UrlOpener& opener = Read().urlOpener)
        opener(address);
    else
        Log::Info("Open URL: " + address);
}
} // namespace sq
