#pragma once
// Headless audio: decodes WAV effects so that clips have their real length (of a music track only
// the header is read: its name and length are all it needs), and instead of sounding
// writes every play to the trace (`sfx` with `key` and `vol`) and to an in-memory log for tests,
// and keeps the music's state (track, volume, paused) as a device would, tracing its changes.

#include "platform/audio/AudioDevice.h"

#include <cstddef>
#include <vector>

namespace sq
{
class RecordingAudio : public AudioDevice
{
public:
    struct Play
    {
        std::shared_ptr<AudioClip> clip;
        float volume = 0.0f; // as asked, before clamping
        long frame = 0;      // the trace frame of the play
    };

    // The play log keeps the latest `playLogCapacity` plays in storage reserved up front, so that
    // recording a play never allocates.
    explicit RecordingAudio(size_t playLogCapacity = 256);

    std::shared_ptr<AudioClip> LoadClip(const std::string& filePath) override;
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume) override;

    std::shared_ptr<AudioClip> LoadMusic(const std::string& filePath) override;
    void PlayMusic(const std::shared_ptr<AudioClip>& music, float volume) override;
    void SetMusicVolume(float volume) override { m_music.volume = ClampVolume(volume); }
    void PauseMusic() override;
    void ResumeMusic() override;
    void StopMusic() override;

    struct MusicState
    {
        std::shared_ptr<AudioClip> track; // null when none is playing
        float volume = 1.0f;
        bool paused = false;
    };
    const MusicState& Music() const { return m_music; }
    // Heard right now: a track, not paused, above silence.
    bool MusicAudible() const { return m_music.track && !m_music.paused && m_music.volume > 0.0f; }

    // The kept plays, oldest first.
    std::vector<Play> Plays() const;
    // Every play since construction or the last ClearPlays, including those no longer kept.
    size_t PlayCount() const { return m_playCount; }
    void ClearPlays();

private:
    std::shared_ptr<AudioClip> Load(const std::string& filePath, bool music);
    std::vector<Play> m_plays; // a ring of fixed size
    size_t m_playCount = 0;
    MusicState m_music;
};
} // namespace sq
