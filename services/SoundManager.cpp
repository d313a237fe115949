/*
 * Plays cached sound effects and runs the music as a small state machine. Calls from the game
 * record the wanted track and set a fade with a follow-up action; Update moves the level, sends it
 * to the device and carries out that action once the target is reached. An empty m_playing means
 * there is no track to fade, stop or pause.
 */
#include "services/SoundManager.h"

#include "platform/app/Application.h"
#include "platform/audio/AudioDevice.h"
#include "platform/resources/Resources.h"
#include "platform/store/SettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "profile/UserSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

using namespace sq;

SQ_REGISTER_COMPONENT(SoundManager)

void SoundManager::Fields(FieldVisitor& v)
{
    v.Field("resourceFolder", resourceFolder);
    v.Field("musicFolder", musicFolder);
    v.Field("musicVolume", musicVolume);
    v.Field("musicFadeInSeconds", musicFadeInSeconds);
    v.Field("musicFadeOutSeconds", musicFadeOutSeconds);
    v.Field("musicPauseFadeSeconds", musicPauseFadeSeconds);
}

void SoundManager::Awake()
{
    if (!sfxAS) sfxAS = Application::Audio();
}

// Asks the application again for as long as no device is set, so one that appears after Awake is
// still picked up. The result can be null.
AudioDevice* SoundManager::Device()
{
    if (!sfxAS) sfxAS = Application::Audio();
    return sfxAS;
}

bool SoundManager::MusicOn()
{
    UserSettings* settings = UserSettings::Instance();
    return !settings || settings->MusicOn();
}

void SoundManager::PlayMusic(std::string_view key)
{
    // Stored before the setting is checked, so that SetMusicOn can start the track later. An empty
    // key clears the wish but does not itself stop the current track; FadeOutMusic does that.
    m_wanted = std::string(key);
    if (!MusicOn() || m_wanted.empty()) return;
    if (m_playing == m_wanted)
    {
        if (m_paused) return; // comes back with the application
        // Setting a new fade also replaces the pending action, which cancels a stop or a change of
        // track already under way.
        FadeTo(1.0f, musicFadeInSeconds, AfterFade::Nothing);
        return;
    }
    if (!m_playing.empty())
    {
        FadeTo(0.0f, musicFadeOutSeconds, AfterFade::StartWanted);
        return;
    }
    StartWanted();
}

void SoundManager::FadeOutMusic()
{
    m_wanted.clear();
    if (m_playing.empty()) return;
    // Update does nothing while paused, so a fade set here would not reach its stop until the
    // application came back.
    if (m_paused)
    {
        // Nobody hears a paused track fade.
        if (AudioDevice* device = Device()) device->StopMusic();
        m_playing.clear();
        m_paused = false;
        m_level = m_target = 0.0f;
        m_after = AfterFade::Nothing;
        return;
    }
    FadeTo(0.0f, musicFadeOutSeconds, AfterFade::Stop);
}

void SoundManager::SetMusicOn(bool on)
{
    if (UserSettings* settings = UserSettings::Instance()) settings->SetMusicOn(on);
    if (!on)
    {
        // The wanted track is left in place, so switching the setting on again can start it.
        if (!m_playing.empty())
            if (AudioDevice* device = Device()) device->StopMusic();
        m_playing.clear();
        m_paused = false;
        m_level = m_target = 0.0f;
        m_after = AfterFade::Nothing;
        return;
    }
    if (m_playing.empty() && !m_wanted.empty()) StartWanted();
}

// Callers make sure that the music setting is on and that no track is playing. On failure
// m_playing stays empty, and the file is looked for again on the next attempt.
void SoundManager::StartWanted()
{
    AudioDevice* device = Device();
    if (!device || m_wanted.empty()) return;
    auto it = tracks.find(m_wanted);
    if (it == tracks.end())
    {
        std::string path = musicFolder + "/" + m_wanted;
        std::filesystem::path file = world().resources().Resolve(path, ".wav");
        std::shared_ptr<AudioClip> track = file.empty() ? nullptr : device->LoadMusic(file.string());
        if (!track)
        {
            // insert reports true just for a new name, which limits the error to one per track.
            if (m_missingTracks.insert(m_wanted).second) Log::Error(path + " not exist");
            return;
        }
        it = tracks.emplace(m_wanted, std::move(track)).first;
    }
    // Starts silent; the fade set below brings the volume up through Update.
    device->PlayMusic(it->second, 0.0f);
    m_playing = m_wanted;
    m_paused = false;
    m_level = 0.0f;
    FadeTo(1.0f, musicFadeInSeconds, AfterFade::Nothing);
}

void SoundManager::FadeTo(float level, float seconds, AfterFade then)
{
    m_target = level;
    m_after = then;
    // The rate covers the full range 0 to 1, so a partial fade is shorter: from 0.4 down to 0 with
    // 0.5 seconds the rate is 2 per second and it takes 0.2 seconds. Zero seconds jumps to the
    // level, and the follow-up action still waits for the next Update.
    m_ratePerSecond = seconds > 0.0f ? 1.0f / seconds : 0.0f;
    if (seconds <= 0.0f) m_level = level;
}

void SoundManager::Update()
{
    if (m_playing.empty() || m_paused) return;
    AudioDevice* device = Device();
    if (!device) return;
    float step = m_ratePerSecond * world().time.unscaledDeltaTime;
    // Within one step of the target the level snaps to it. That prevents overshooting and makes
    // the exact comparison below reliable.
    if (m_ratePerSecond <= 0.0f || std::abs(m_target - m_level) <= step)
        m_level = m_target;
    else
        m_level += m_target > m_level ? step : -step;
    // Sent on each frame while a track plays, so a changed musicVolume takes effect without a
    // fade, and the volume reaches zero before a pause or stop.
    device->SetMusicVolume(m_level * musicVolume);
    if (m_level != m_target) return;

    AfterFade after = m_after;
    // Cleared first so that the action runs once, and so that a fade set by StartWanted below is
    // not overwritten.
    m_after = AfterFade::Nothing;
    switch (after)
    {
    case AfterFade::Nothing:
        break;
    case AfterFade::Pause:
        device->PauseMusic();
        m_paused = true;
        break;
    case AfterFade::Stop:
    case AfterFade::StartWanted:
        device->StopMusic();
        m_playing.clear();
        // The setting is read again because it may have changed during the fade. The track started
        // is the one wanted now, which can be newer than the one that began the fade.
        if (after == AfterFade::StartWanted && MusicOn()) StartWanted();
        break;
    }
}

void SoundManager::OnApplicationPause(bool paused)
{
    if (m_playing.empty()) return;
    if (paused)
    {
        if (!m_paused) FadeTo(0.0f, musicPauseFadeSeconds, AfterFade::Pause);
        return;
    }
    // A return before the pause fade has ended finds nothing to resume, and the fade is just
    // turned round below. After a real pause the level is 0, so the track comes back silent and
    // rises. A change of track requested during the pause is still pending and continues.
    if (m_paused)
    {
        if (AudioDevice* device = Device()) device->ResumeMusic();
        m_paused = false;
    }
    // A fade towards a stop or a new track goes on; otherwise back up.
    if (m_after == AfterFade::Nothing || m_after == AfterFade::Pause)
        FadeTo(1.0f, musicFadeInSeconds, AfterFade::Nothing);
}

bool SoundManager::SoundOn()
{
    UserSettings* settings = UserSettings::Instance();
    return !settings || settings->SoundOn();
}

void SoundManager::PreloadSFX()
{
    if (!SoundOn()) return;
    if (!sfxAS) sfxAS = Application::Audio();
    if (!sfxAS) return;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception. The extension is matched case-sensitively, and "hit.wav" is stored as "hit", the
    // key PlaySFX uses.
    for (const auto& entry :
         std::filesystem::directory_iterator(world().resources().Root() / resourceFolder, ec))
        if (entry.path().extension() == ".wav" && dict.find(entry.path().stem().string()) == dict.end())
            files.push_back(entry.path());
    // The folder's order is the file system's; loading in name order keeps runs alike.
    std::sort(files.begin(), files.end());
    // Each through the resources' path rules, as PlaySFX would find it: an authored folder that
    // reaches outside the assets loads nothing.
    for (const auto& file : files)
    {
        std::filesystem::path resolved =
            world().resources().Resolve(resourceFolder + "/" + file.stem().string(), ".wav");
        if (resolved.empty()) continue;
        if (std::shared_ptr<AudioClip> clip = sfxAS->LoadClip(resolved.string()))
            dict.emplace(file.stem().string(), std::move(clip));
    }
}

void SoundManager::PlaySFX(std::string_view key, float volume)
{
    if (!SoundOn()) return;
    if (!sfxAS) sfxAS = Application::Audio();
    if (!sfxAS)
    {
        // The flag limits this to one warning, as effects may be requested many times.
        if (!warnedNoDevice) Log::Warning("[SoundManager] no audio device; sound effects are silent");
        warnedNoDevice = true;
        return;
    }

    // The map's std::less<> lets find take the string_view directly, without building a string.
    auto it = dict.find(key);
    if (it == dict.end())
    {
        std::string path = resourceFolder + "/" + std::string(key);
        std::filesystem::path file = world().resources().Resolve(path, ".wav");
        std::shared_ptr<AudioClip> clip = file.empty() ? nullptr : sfxAS->LoadClip(file.string());
        if (!clip)
        {
            // Failures are not remembered, so unlike a missing music track this is logged on each
            // call.
            Log::Error(path + " not exist");
            return;
        }
        it = dict.emplace(std::string(key), std::move(clip)).first;
    }
    sfxAS->PlayOneShot(it->second, volume);
}
