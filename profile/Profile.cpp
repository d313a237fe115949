/*
 * Keeps the player's record in memory and decides when its text goes to the store. Setters change
 * the data and raise needSave, so several changes in one frame cost a single write in LateUpdate,
 * while pause and quit write at once. The writer holds on to a text the store refuses, and
 * LateUpdate gives it its retries. The static functions at the end wipe stored data directly and
 * leave the loaded record as it is.
 */
#include "profile/Profile.h"

#include "core/EventManager.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "profile/RecordBackup.h"
#include "profile/ShopManager.h"
#include "profile/UserSettings.h"

#include <fmt/format.h>
#include <system_error>

using namespace sq;

SQ_REGISTER_COMPONENT(Profile)

void Profile::Awake()
{
    Load();
}

void Profile::Load()
{
    // Back to defaults first, because Read leaves data alone when there is no record or none of it
    // can be used.
    data = UserData{};
    needSave = false;
    pinCatalogueProgress = !Application::Option("levelFile").empty();
    Read();
    storedLevel = data.level;
    storedCoins = data.coins;
}

void Profile::Read()
{
    SettingsStore* store = Application::Store();
    if (!store || !store->HasKey(SAVE_NAME))
    {
        Log::Warning("Init game data!");
        return;
    }
    // Whatever type the value was stored with, its bytes are the text to read or keep.
    const std::string text = store->GetText(SAVE_NAME).value_or("");
    std::vector<std::string> problems;
    std::string error;
    std::optional<UserData> stored = UserData::Read(text, &problems, &error);
    if (stored) data = std::move(*stored);
    if (stored && problems.empty()) return;
    // The next write replaces the stored text: keep it aside first, so nothing is lost for good.
    RecordBackup::KeepAndWarn(SAVE_NAME, text, stored.has_value(), problems, error,
                              "starting from a new one");
}

void Profile::SetRateShowed(bool value)
{
    data.rateShowed = value;
    RequestSave();
}

void Profile::SetVIP(bool value)
{
    data.vip = value;
    RequestSave();
}

void Profile::SetCoins(int32_t value)
{
    data.coins = value;
    RequestSave();
    // Posted after the new value is set, so a listener that reads Coins gets the new balance,
    // though the store may not have it yet.
    if (EventManager* bus = EventManager::Instance()) bus->PostNotification(GameEvent::OnCoinChange, this);
}

void Profile::SetLevel(int32_t value)
{
    data.level = value;
    RequestSave();
}

void Profile::SetSkinProgress(float value)
{
    data.skinProgress = value;
    RequestSave();
}

void Profile::SetKeyAmount(int32_t value)
{
    data.keyAmount = value;
    RequestSave();
}

void Profile::CreateNewSkinProgress()
{
    data.skinProgress = 0.0f;
    data.unlockSkinIndex += 1;
    RequestSave();
}

void Profile::SaveData()
{
    if (!pinCatalogueProgress)
    {
        writer.Write(data.Write());
        return;
    }
    // Only a copy is changed, so the session keeps its own numbers: loaded at level 7 with 120
    // coins and now at 9 with 150, the text still says 7 and 120, while the other fields are saved
    // as they are now.
    UserData stored = data;
    stored.level = storedLevel;
    stored.coins = storedCoins;
    writer.Write(stored.Write());
}

void Profile::LateUpdate()
{
    // A waiting text is retried only when nothing new has changed; a fresh save carries the whole
    // record and takes its place.
    if (!needSave)
    {
        writer.Retry();
        return;
    }
    SaveData();
    // Cleared even when the store refused, since the writer then holds the text and repeats it.
    needSave = false;
}

void Profile::OnApplicationPause(bool paused)
{
    if (paused) SaveData();
}

void Profile::OnApplicationQuit()
{
    data.firstOpen = false;
    SaveData();
}

void Profile::OnDestroy()
{
    // A change made after the last frame check would otherwise be lost with the object.
    if (needSave)
    {
        SaveData();
        needSave = false;
    }
    Singleton<Profile>::OnDestroy();
}

std::vector<std::filesystem::path> Profile::RemoveRecordFiles(const std::filesystem::path& dataDir)
{
    std::vector<std::filesystem::path> removed;
    if (dataDir.empty()) return removed;
    for (const char* name : {SAVE_NAME, ShopManager::SAVE_NAME})
    {
        std::filesystem::path file = dataDir / name;
        std::error_code ec;
        auto status = std::filesystem::symlink_status(file, ec);
        // Only plain files (or links, which go without their target); never a directory.
        if (ec || !(std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)))
            continue;
        // A file that vanished in between makes remove return false without an error, so it is
        // neither listed nor warned about.
        if (std::filesystem::remove(file, ec))
            removed.push_back(file);
        else if (ec)
            Log::Warning(fmt::format("{}: could not be removed ({})", file.string(), ec.message()));
    }
    return removed;
}

Profile::ClearReport Profile::ClearUserData(SettingsStore& store, const std::filesystem::path& dataDir)
{
    ClearReport report;
    report.files = RemoveRecordFiles(dataDir);
    const char* gameKeys[] = {SAVE_NAME,
                              ShopManager::SAVE_NAME,
                              UserSettings::MUSIC_ON_KEY,
                              UserSettings::SOUND_ON_KEY,
                              UserSettings::VIBRATE_ON_KEY,
                              UserSettings::LEVEL_LIST_POSITION_KEY,
                              "RATE_SHOWED_KEY"};
    // Collected before DeleteAll, after which none would be found; DeleteAll itself is not limited
    // to this list.
    for (const char* key : gameKeys)
        if (store.HasKey(key)) report.keys.push_back(key);
    store.DeleteAll();
    store.Save();
    return report;
}

Profile::ClearReport Profile::ClearUserData()
{
    SettingsStore* store = Application::Store();
    if (!store)
    {
        Log::Warning("ClearUserData: no settings store");
        return {};
    }
    return ClearUserData(*store, Application::DataDir());
}
