/*
 * Puts typed getters and setters on top of two virtual calls, Read and Write. Getters fetch a
 * variant and check which type it holds; setters wrap the value in a SettingView and go through
 * TracedWrite. Nothing is cached here, so each getter call reads the backend again.
 */
#include "platform/store/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/trace/Trace.h"

#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sq
{
std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const
{
    std::optional<SettingValue> value = Read(key);
    // The optional belongs to this call, so its text can be moved out. A stored int32_t 7 gives
    // defaultValue here, while GetText gives "7".
    if (value && std::holds_alternative<std::string>(*value)) return std::get<std::string>(std::move(*value));
    return std::string(defaultValue);
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const
{
    std::optional<SettingValue> value = Read(key);
    if (value && std::holds_alternative<int32_t>(*value)) return std::get<int32_t>(*value);
    return defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const
{
    std::optional<SettingValue> value = Read(key);
    if (value && std::holds_alternative<float>(*value)) return std::get<float>(*value);
    return defaultValue;
}

std::optional<std::string> SettingsStore::GetText(std::string_view key) const
{
    std::optional<SettingValue> value = Read(key);
    if (!value) return std::nullopt;
    if (auto* text = std::get_if<std::string>(&*value)) return std::move(*text);
    if (auto* integer = std::get_if<int32_t>(&*value)) return std::to_string(*integer);
    // Only float is left by now; {} writes the shortest digits that read back as the same float,
    // so 0.1f gives "0.1".
    return fmt::format("{}", std::get<float>(*value));
}

bool SettingsStore::SetString(std::string_view key, std::string_view value)
{
    return TracedWrite(key, SettingView(std::in_place_type<std::string_view>, value));
}

bool SettingsStore::SetInt(std::string_view key, int32_t value)
{
    return TracedWrite(key, SettingView(std::in_place_type<int32_t>, value));
}

bool SettingsStore::SetFloat(std::string_view key, float value)
{
    // SQLite turns a NaN into NULL; refuse it everywhere so that every store behaves alike.
    if (std::isnan(value))
    {
        Log::Warning(fmt::format("settings store: refused NaN for '{}'", key));
        return false;
    }
    return TracedWrite(key, SettingView(std::in_place_type<float>, value));
}

bool SettingsStore::TracedWrite(std::string_view key, const SettingView& value)
{
    Trace& trace = Trace::Get();
    // Emitted before the write, so a write that then fails is traced too; a NaN refused by
    // SetFloat never gets here.
    if (trace.Active()) trace.Emit("store", OrderedJson{{"key", std::string(key)}});
    return Write(key, value);
}
} // namespace sq
