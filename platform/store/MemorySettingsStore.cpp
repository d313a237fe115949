/*
 * Keeps settings in an ordered map inside the object, so they vanish with it; the base class
 * getters and setters reach the map through Read and Write.
 */
#include "platform/store/MemorySettingsStore.h"

namespace sq
{
bool MemorySettingsStore::HasKey(std::string_view key) const
{
    return m_values.find(key) != m_values.end();
}

void MemorySettingsStore::DeleteKey(std::string_view key)
{
    auto it = m_values.find(key);
    if (it != m_values.end()) m_values.erase(it);
}

void MemorySettingsStore::DeleteAll()
{
    m_values.clear();
}

std::optional<SettingValue> MemorySettingsStore::Read(std::string_view key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

bool MemorySettingsStore::Write(std::string_view key, const SettingView& value)
{
    // The variant may hold a view of the caller's text, so that text is copied into an owned
    // string before it is stored.
    SettingValue stored = std::visit(
        [](auto v) -> SettingValue
        {
            if constexpr (std::is_same_v<decltype(v), std::string_view>)
                return std::string(v);
            else
                return v;
        },
        value);
    // emplace would leave an existing key's value untouched, so a key already present is assigned
    // instead.
    auto it = m_values.find(key);
    if (it != m_values.end())
        it->second = std::move(stored);
    else
        m_values.emplace(std::string(key), std::move(stored));
    return true;
}
} // namespace sq
