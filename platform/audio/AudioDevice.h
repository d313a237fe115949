#pragma once
// One-shot sound effects: load a clip from a file, start plays of it that mix with each other.
// Beside them one music track at a time, looping until stopped, with a volume of its own.
// Backends: SdlMixerAudio (a sound device) and RecordingAudio (headless, writes plays and the
// music's starts, pauses and stops to the trace).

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

    // A music track, streamed or decoded as the backend likes; null, with a log line, when the
    // file is missing or cannot be decoded.
    virtual std::shared_ptr<AudioClip> LoadMusic(const std::string& filePath) = 0;
    // Starts `music` from its beginning, looping without a gap, in place of any track playing.
    virtual void PlayMusic(const std::shared_ptr<AudioClip>& music, float volume) = 0;
    // The track's volume (clamped to 0..1) from now on; changed every frame by fades, so untraced.
    virtual void SetMusicVolume(float volume) = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    // Silences the track at once and lets it go.
    virtual void StopMusic() = 0;

    // The `sfx` trace event for one play, with the volume as asked (before clamping); every backend
    // writes the same line.
    static void TracePlay(const AudioClip& clip, float volume);
    // The `music` trace event (`op`: play, pause, resume, stop; `key`: the track).
    static void TraceMusic(const char* op, const std::string& key);
    // NaN and out-of-range volumes become 0..1.
    static float ClampVolume(float volume);
};
} // namespace sq
