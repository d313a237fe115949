#include "platform/core/Log.h"

#include "platform/core/EnumNames.h"
#include "platform/core/LogText.h"
#include "platform/trace/Trace.h"

#include <iterator>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace sq
{
namespace
{
bool g_enabled = true;
bool g_keepOn = false;

spdlog::logger& Logger()
{
    // Log lines go to standard error so that standard output stays machine-readable.
    static std::shared_ptr<spdlog::logger> logger = []
    {
        auto l = spdlog::stderr_color_st("squishlane");
        l->set_pattern("[%l] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}
} // namespace

const char* Log::LevelName(LogLevel level)
{
    constexpr const char* NAMES[] = {"info", "warning", "error"};
    static_assert(std::size(NAMES) == static_cast<size_t>(LogLevel::Error) + 1);
    return EnumName(NAMES, level, "info");
}

void Log::Write(LogLevel level, std::string_view raw)
{
    // Lines quote stored records, ids, network and host answers: none of it reaches a terminal or
    // the trace as it came.
    Trace& trace = Trace::Get();
    if (!trace.Active() && !Enabled()) return;
    const std::string msg = LogText::Clean(raw);
    if (trace.Active()) trace.Emit("log", OrderedJson{{"level", LevelName(level)}, {"msg", msg}});
    if (!Enabled()) return;
    switch (level)
    {
    case LogLevel::Info:
        Logger().info("{}", msg);
        break;
    case LogLevel::Warning:
        Logger().warn("{}", msg);
        break;
    case LogLevel::Error:
        Logger().error("{}", msg);
        break;
    }
}

void Log::SetEnabled(bool enabled)
{
    g_enabled = enabled;
}
bool Log::Enabled()
{
    return g_enabled || g_keepOn;
}
void Log::KeepOn(bool keepOn)
{
    g_keepOn = keepOn;
}
} // namespace sq
