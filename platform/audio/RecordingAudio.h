#pragma once
// Headless audio: decodes WAV files so that clips have their real length, and instead of sounding
// writes every play to the trace (`sfx` with `key` and `vol`) and to an in-memory log for tests.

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

    // The kept plays, oldest first.
    std::vector<Play> Plays() const;
    // Every play since construction or the last ClearPlays, including those no longer kept.
    size_t PlayCount() const { return m_playCount; }
    void ClearPlays();

private:
    std::vector<Play> m_plays; // a ring of fixed size
    size_t m_playCount = 0;
};
} // namespace sq
