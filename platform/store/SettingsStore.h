#pragma once
// Key-value settings kept across runs: string, integer and float values by string key. A value
// keeps the type it was written with; reading it as another type gives the caller's default.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sq
{
using SettingValue = std::variant<std::string, int32_t, float>;
// What a write hands to the backend: a string is only borrowed for the duration of the call.
using SettingView = std::variant<std::string_view, int32_t, float>;

class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    // The value as text whatever type it was stored with (a number in its decimal form), for
    // records that must be salvaged or kept aside as they are; none for a missing key or a value
    // that holds nothing.
    std::optional<std::string> GetText(std::string_view key) const;

    // Each setter traces a "store" event with the key; false when the value could not be written.
    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);

    // Called for every HasKey; true when the key holds a value of any type.
    virtual bool HasKey(std::string_view key) const = 0;
    // Called for every DeleteKey; a missing key is not an error.
    virtual void DeleteKey(std::string_view key) = 0;
    // Called for every DeleteAll; erases every key.
    virtual void DeleteAll() = 0;
    // Called at pause and quit to make every value durable; false when that failed.
    virtual bool Save() = 0;
    // Called after a failed write for the reason, which the caller reports; empty when unknown.
    virtual std::string LastError() const { return {}; }

protected:
    // Called by every getter; the stored value with its type, or none for a missing key.
    virtual std::optional<SettingValue> Read(std::string_view key) const = 0;
    // Called by every setter; replaces the key's value and type.
    virtual bool Write(std::string_view key, const SettingView& value) = 0;

private:
    bool TracedWrite(std::string_view key, const SettingView& value);
};
} // namespace sq
