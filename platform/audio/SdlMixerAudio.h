#pragma once
// Sound through SDL2_mixer: every play takes a free mixer channel, so overlapping effects mix.
// Where the default audio driver cannot open a device (no sound card), the silent dummy driver is
// used instead so that timing and mixing still run; Open fails only if that fails too, and the
// caller then falls back to RecordingAudio. The mixer is process-wide: open one device at a time.

#include "platform/audio/AudioDevice.h"

namespace sq
{
class SdlMixerAudio : public AudioDevice
{
public:
    static constexpr int FREQUENCY_HZ = 44100;
    static constexpr int OUTPUT_CHANNELS = 2;
    static constexpr int CHUNK_FRAMES = 512;
    static constexpr int MIXER_CHANNELS = 32; // plays that can sound at once

    // Null, with a log line, when no driver can open a device.
    static std::unique_ptr<SdlMixerAudio> Open();
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    std::shared_ptr<AudioClip> LoadClip(const std::string& filePath) override;
    // With every channel busy the oldest play is cut short for the new one.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume) override;

    // Streamed by the mixer's music player, apart from the effects' channels.
    std::shared_ptr<AudioClip> LoadMusic(const std::string& filePath) override;
    void PlayMusic(const std::shared_ptr<AudioClip>& music, float volume) override;
    void SetMusicVolume(float volume) override;
    void PauseMusic() override;
    void ResumeMusic() override;
    void StopMusic() override;
    // A track is playing (paused or not).
    bool MusicPlaying() const;
    bool MusicPaused() const;

    // Plays sounding right now.
    int PlayingCount() const;
    // The SDL audio driver in use ("alsa", "pulseaudio", "dummy", ...).
    std::string DriverName() const;

private:
    explicit SdlMixerAudio(bool forcedDummy) : m_forcedDummy(forcedDummy) {}

    bool m_forcedDummy;
    // The mixer reads the track while it plays: kept until another one starts or it stops.
    std::shared_ptr<AudioClip> m_music;
};
} // namespace sq
