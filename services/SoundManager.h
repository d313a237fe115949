#pragma once
// Short sound effects by clip name, and the music. Each clip is loaded from the resource folder on
// first use and cached; all effects play one-shot on the one audio device, so overlapping plays mix.
// The music is one looping track by name (an environment theme's) from the music folder, played
// while the music setting is on. It fades in when it starts, out between screens and before a
// change of track, and out into a pause when the application is sent to the background; switching
// the setting off silences it at once. Fades run on real time, so a stopped game clock (an advert's
// dialog) does not hold them.

#include "core/Singleton.h"
#include "platform/audio/AudioClip.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace sq
{
class AudioDevice;
}

class SoundManager : public Singleton<SoundManager>
{
public:
    static constexpr const char* TYPE = "SoundManager";

    // The source every effect plays on; the application's device unless set.
    sq::AudioDevice* sfxAS = nullptr;
    std::string resourceFolder = "Sounds";
    std::string musicFolder = "Music";
    float musicVolume = 0.8f; // the track's device volume at full
    float musicFadeInSeconds = 1.0f;
    float musicFadeOutSeconds = 0.5f;
    float musicPauseFadeSeconds = 0.3f;

    SoundManager() { UseUpdate(); }
    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    // Called every frame: moves a fade on by the frame's real time.
    void Update() override;
    // Called when the application goes to the background (fade, then pause) and comes back.
    void OnApplicationPause(bool paused) override;

    // Plays clip `key` once at `volume` (0..1). Nothing while the sound setting is off; a missing
    // clip is logged and retried on the next call. A cached clip plays without allocating.
    void PlaySFX(std::string_view key, float volume);
    // Loads every effect of the resource folder not loaded yet, so that the first play of each (on a
    // hit, a pickup) reads no file and allocates nothing. One that cannot be read is left to
    // PlaySFX, which reports it when it is wanted.
    void PreloadSFX();

    const std::map<std::string, std::shared_ptr<sq::AudioClip>, std::less<>>& Dict() const { return dict; }

    // The track the game wants now (a run's theme). Already playing: it stays, fading back up if it
    // was fading out. Another one playing: that fades out first. With the music setting off it is
    // only remembered, for when the setting comes on. A missing track is logged once and stays unheard.
    void PlayMusic(std::string_view key);
    // Between screens: the track fades out and stops; nothing is wanted until the next PlayMusic.
    void FadeOutMusic();
    // Writes the music setting. Off: silence at once. On: the wanted track starts, fading in.
    void SetMusicOn(bool on);
    static bool MusicOn();
    // The track the device is playing (also while it fades or is paused); empty when none.
    const std::string& PlayingMusic() const { return m_playing; }
    const std::string& WantedMusic() const { return m_wanted; }
    // The fade's level, 0..1 of musicVolume.
    float MusicLevel() const { return m_level; }

private:
    static bool SoundOn();
    sq::AudioDevice* Device();
    void StartWanted();
    enum class AfterFade
    {
        Nothing,
        Stop,
        Pause,
        StartWanted
    };
    void FadeTo(float level, float seconds, AfterFade then);

    std::map<std::string, std::shared_ptr<sq::AudioClip>, std::less<>> dict;
    std::map<std::string, std::shared_ptr<sq::AudioClip>, std::less<>> tracks;
    bool warnedNoDevice = false;
    std::string m_wanted;
    std::string m_playing;
    std::set<std::string, std::less<>> m_missingTracks; // each logged once
    float m_level = 0.0f;
    float m_target = 0.0f;
    float m_ratePerSecond = 0.0f;
    AfterFade m_after = AfterFade::Nothing;
    bool m_paused = false; // the device's track is paused
};
