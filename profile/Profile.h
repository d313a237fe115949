#pragma once
// The player's progress: one record, loaded from the settings store when the profile is first
// used, held in memory as the only truth and written back whole under "user.dat" at the end of a
// frame in which it changed, when the app is paused and when it quits.

#include "core/Singleton.h"
#include "profile/RecordWriter.h"
#include "profile/UserData.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sq
{
class SettingsStore;
}

class Profile : public Singleton<Profile>
{
public:
    static constexpr const char* TYPE = "Profile";
    static constexpr const char* SAVE_NAME = "user.dat";

    Profile() { UseLateUpdate(); }

    bool FirstOpen() const { return data.firstOpen; }
    bool RateShowed() const { return data.rateShowed; }
    void SetRateShowed(bool value);
    bool VIP() const { return data.vip; }
    void SetVIP(bool value);
    // The gem balance. Every set posts OnCoinChange, also when the value does not change.
    int32_t Coins() const { return data.coins; }
    void SetCoins(int32_t value);
    // 1-based number of the next level; it keeps counting past the end of the catalogue.
    int32_t Level() const { return data.level; }
    void SetLevel(int32_t value);
    float SkinProgress() const { return data.skinProgress; }
    void SetSkinProgress(float value);
    int32_t UnlockSkinIndex() const { return data.unlockSkinIndex; }
    int32_t KeyAmount() const { return data.keyAmount; }
    void SetKeyAmount(int32_t value);
    // Starts earning the next reward skin.
    void CreateNewSkinProgress();

    // Writes the record now; a record the store refuses stays in memory and is tried again a
    // moment later, and the player is told once.
    void SaveData();
    // A change has not reached the store yet.
    bool Unsaved() const { return writer.Pending(); }
    // Reads the stored record again as at start-up (after progress was reset in the game).
    void Reload() { Load(); }
    const UserData& Data() const { return data; }
    bool NeedSave() const { return needSave; }

    // What a reset took away.
    struct ClearReport
    {
        std::vector<std::filesystem::path> files; // record files found in the data directory
        std::vector<std::string> keys;            // the game's keys that held a value
    };
    // Maintenance reset for a store no running game is using: deletes the record files "user.dat"
    // and "shop_save" from the data directory where present, then erases every key of the store.
    static ClearReport ClearUserData(sq::SettingsStore& store, const std::filesystem::path& dataDir);
    // The record files alone, for a data directory that has no settings store; what went.
    static std::vector<std::filesystem::path> RemoveRecordFiles(const std::filesystem::path& dataDir);
    // The same on the application's store and data directory.
    static ClearReport ClearUserData();

    void Awake() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    // Records that the app has been opened before and saves; the profile stays usable afterwards.
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void RequestSave() { needSave = true; }
    void Load();
    void Read();

    UserData data;
    bool needSave = false;
    RecordWriter writer{SAVE_NAME};
    // A session that plays a level file from outside the catalogue: such runs neither advance the
    // catalogue level nor pay gems into the stored record, whatever the file holds.
    bool pinCatalogueProgress = false;
    int32_t storedLevel = 1;
    int32_t storedCoins = 0;
};
