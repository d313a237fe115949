#include "platform/app/Application.h"

#include "platform/core/Log.h"
#include "platform/trace/Trace.h"

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
const auto g_start = std::chrono::steady_clock::now();
}

double Application::RealtimeSinceStartup()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

std::filesystem::path Application::DefaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::filesystem::path(xdg) / "squishlane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "squishlane";
    return std::filesystem::temp_directory_path() / "squishlane";
}

void Application::OpenURL(const std::string& address)
{
    Trace::Get().Emit("url", OrderedJson{{"address", address}});
    if (s_urlOpener)
        s_urlOpener(address);
    else
        Log::Info("Open URL: " + address);
}
} // namespace sq
