#pragma once
// Four player preferences, each its own key of the settings store, read and written on every
// access. The switches are stored as 1 or 0; a stored value above 0 reads as on. A value the store
// refuses is kept in memory instead, so the switch still works until the game quits, and the first
// such refusal is one warning.

#include "core/Singleton.h"

class UserSettings : public Singleton<UserSettings>
{
public:
    static constexpr const char* TYPE = "UserSettings";
    static constexpr const char* MUSIC_ON_KEY = "MusicOn";
    static constexpr const char* SOUND_ON_KEY = "SoundOn";
    static constexpr const char* VIBRATE_ON_KEY = "VibrateOn";
    static constexpr const char* LEVEL_LIST_POSITION_KEY = "LevelListPosition";

    // On when the key is absent.
    bool MusicOn() const { return ReadSwitch(MUSIC_ON_KEY); }
    void SetMusicOn(bool on) { WriteSwitch(MUSIC_ON_KEY, on); }
    bool SoundOn() const { return ReadSwitch(SOUND_ON_KEY); }
    void SetSoundOn(bool on) { WriteSwitch(SOUND_ON_KEY, on); }
    bool VibrateOn() const { return ReadSwitch(VIBRATE_ON_KEY); }
    void SetVibrateOn(bool on) { WriteSwitch(VIBRATE_ON_KEY, on); }
    // 1.0 when the key is absent.
    float LevelListPosition() const;
    void SetLevelListPosition(float position);

private:
    static bool ReadSwitch(const char* key);
    static void WriteSwitch(const char* key, bool on);
};
