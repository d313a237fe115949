#include "platform/audio/AudioDevice.h"

#include "platform/trace/Trace.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace sq
{
void AudioDevice::TracePlay(const AudioClip& clip, float volume)
{
    Trace& trace = Trace::Get();
    if (!trace.Active()) return;
    // Six decimals keep a float such as 0.45f readable as 0.45 in the trace.
    double vol = std::round(static_cast<double>(volume) * 1e6) / 1e6;
    trace.Emit("sfx", OrderedJson{{"key", clip.name}, {"vol", vol}});
}

void AudioDevice::TraceMusic(const char* op, const std::string& key)
{
    Trace& trace = Trace::Get();
    if (!trace.Active()) return;
    trace.Emit("music", OrderedJson{{"op", op}, {"key", key}});
}

float AudioDevice::ClampVolume(float volume)
{
    if (!(volume > 0.0f)) return 0.0f;
    return volume < 1.0f ? volume : 1.0f;
}
} // namespace sq
