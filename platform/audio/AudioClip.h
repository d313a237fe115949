#pragma once
// A loaded sound effect. Devices hand clips out as shared handles so that a cache can keep them
// while plays are still running.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sq
{
class AudioDevice;

struct AudioClip
{
    std::string name; // the file stem, e.g. "hit-01"
    float durationSeconds = 0.0f;
    int sampleRate = 0;
    int channels = 0;
    // Decoded signed 16-bit frames, interleaved; empty when the backend keeps its own copy.
    std::vector<int16_t> samples;
    // Backend-owned playback data (a mixer chunk); freed with the clip.
    std::shared_ptr<void> backendHandle;
    // The device that loaded the clip; a backend only plays its own handles.
    const AudioDevice* owner = nullptr;
    // Loaded as a music track (LoadMusic): its handle is not an effect's.
    bool music = false;
};
} // namespace sq
