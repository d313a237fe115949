#pragma once
// A settings store that lives in memory only: for tests and for runs that must leave no file.

#include "platform/store/SettingsStore.h"

#include <functional>
#include <map>

namespace sq
{
class MemorySettingsStore : public SettingsStore
{
public:
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override { return true; }

protected:
    std::optional<SettingValue> Read(std::string_view key) const override;
    bool Write(std::string_view key, const SettingView& value) override;

private:
    std::map<std::string, SettingValue, std::less<>> m_values;
};
} // namespace sq
