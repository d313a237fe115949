/*
 * Reads and writes player preferences in the settings store, with an in-memory fallback for values
 * the store did not take. Each write reports its outcome to Remember, which keeps or drops the
 * fallback. Each read asks Recalled first, because a kept value is newer than what the store
 * holds.
 */
#include "profile/UserSettings.h"

#include "platform/app/Application.h"
#include "platform/store/SettingsStore.h"
#include "platform/template/ComponentRegistry.h"

#include <map>
#include <string>
#include <variant>

using namespace sq;

SQ_REGISTER_COMPONENT(UserSettings)

namespace
{
// Values the store would not take, by key, for the rest of this world's life.
struct UnstoredSettings
{
    // The transparent std::less<> lets find take a const char* without building a string.
    std::map<std::string, std::variant<int32_t, float>, std::less<>> values;
    bool warned = false;
};

UnstoredSettings* Unstored()
{
    World* world = World::Current();
    // The fallback belongs to the current world, so without a world nothing is kept or recalled.
    return world ? &world->State<UnstoredSettings>() : nullptr;
}

template <class T> void Remember(const char* key, T value, bool stored)
{
    UnstoredSettings* unstored = Unstored();
    if (!unstored) return;
    if (stored)
    {
        // The store now has the latest value; a leftover entry would hide it from later reads.
        unstored->values.erase(key);
        return;
    }
    unstored->values[key] = value;
    if (!unstored->warned)
        Log::Warning(std::string("Settings could not be stored (first: ") + key +
                     "); they apply until the game quits");
    unstored->warned = true;
}

template <class T> const T* Recalled(const char* key)
{
    UnstoredSettings* unstored = Unstored();
    if (!unstored) return nullptr;
    auto it = unstored->values.find(key);
    // A value kept under another type gives null, and the caller then reads the store.
    return it == unstored->values.end() ? nullptr : std::get_if<T>(&it->second);
}
} // namespace

bool UserSettings::ReadSwitch(const char* key)
{
    if (const int32_t* kept = Recalled<int32_t>(key)) return *kept > 0;
    SettingsStore* store = Application::Store();
    // A value of another type reads as the default, so a damaged key also means on.
    return !store || store->GetInt(key, 1) > 0;
}

void UserSettings::WriteSwitch(const char* key, bool on)
{
    SettingsStore* store = Application::Store();
    // Having no store counts as a refusal, so the switch is still remembered.
    Remember<int32_t>(key, on ? 1 : 0, store && store->SetInt(key, on ? 1 : 0));
}

float UserSettings::LevelListPosition() const
{
    if (const float* kept = Recalled<float>(LEVEL_LIST_POSITION_KEY)) return *kept;
    SettingsStore* store = Application::Store();
    return store ? store->GetFloat(LEVEL_LIST_POSITION_KEY, 1.0f) : 1.0f;
}

void UserSettings::SetLevelListPosition(float position)
{
    SettingsStore* store = Application::Store();
    Remember<float>(LEVEL_LIST_POSITION_KEY, position,
                    store && store->SetFloat(LEVEL_LIST_POSITION_KEY, position));
}
