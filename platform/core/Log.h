#pragma once
// The debug log: info, warning and error lines through spdlog. It can be switched off for the rest
// of the process; the trace records every line either way.

#include <string>
#include <string_view>

namespace sq
{
enum class LogLevel
{
    Info,
    Warning,
    Error
};

class Log
{
public:
    static void Info(std::string_view msg) { Write(LogLevel::Info, msg); }
    static void Warning(std::string_view msg) { Write(LogLevel::Warning, msg); }
    static void Error(std::string_view msg) { Write(LogLevel::Error, msg); }
    static void Write(LogLevel level, std::string_view msg);

    // Off stays off unless a developer option re-enabled it (KeepOn).
    static void SetEnabled(bool enabled);
    static bool Enabled();
    // Developer override: SetEnabled(false) no longer silences output.
    static void KeepOn(bool keepOn);
    static const char* LevelName(LogLevel level);
};
} // namespace sq
