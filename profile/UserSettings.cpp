#include "profile/UserSettings.h"

#include "platform/app/Application.h"
#include "platform/store/SettingsStore.h"
#include "platform/template/ComponentRegistry.h"

using namespace sq;

SQ_REGISTER_COMPONENT(UserSettings)

bool UserSettings::ReadSwitch(const char* key)
{
    SettingsStore* store = Application::Store();
    // A value of another type reads as the default, so a damaged key also means on.
    return !store || store->GetInt(key, 1) > 0;
}

void UserSettings::WriteSwitch(const char* key, bool on)
{
    if (SettingsStore* store = Application::Store(); store && !store->SetInt(key, on ? 1 : 0))
        Log::Warning(std::string(key) + ": could not be written");
}

float UserSettings::LevelListPosition() const
{
    SettingsStore* store = Application::Store();
    return store ? store->GetFloat(LEVEL_LIST_POSITION_KEY, 1.0f) : 1.0f;
}

void UserSettings::SetLevelListPosition(float position)
{
    if (SettingsStore* store = Application::Store();
        store && !store->SetFloat(LEVEL_LIST_POSITION_KEY, position))
        Log::Warning(std::string(LEVEL_LIST_POSITION_KEY) + ": could not be written");
}
