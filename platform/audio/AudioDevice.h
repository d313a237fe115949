#pragma once
// One-shot sound effects: load a clip from a file, start plays of it that mix with each other.
// Backends: SdlMixerAudio (a sound device) and RecordingAudio (headless, writes plays to the trace).

#include "platform/audio/AudioClip.h"

#include <memory>
#include <string>

namespace sq
{
class AudioDevice
{
public:
    virtual ~AudioDevice() = default;

    // Null, with a log line, when the file is missing or cannot be decoded.
    virtual std::shared_ptr<AudioClip> LoadClip(const std::string& filePath) = 0;
    // Starts one play of `clip` at `volume` (clamped to 0..1); plays overlap and mix. A null clip
    // does nothing. Allocates nothing on the heap unless the trace is active.
    virtual void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume) = 0;

    // The `sfx` trace event for one play, with the volume as asked (before clamping); every backend
    // writes the same line.
    static void TracePlay(const AudioClip& clip, float volume);
    // NaN and out-of-range volumes become 0..1.
    static float ClampVolume(float volume);
};
} // namespace sq
