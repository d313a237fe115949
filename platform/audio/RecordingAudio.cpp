/*
 * Stands in for a sound device by keeping state and writing trace lines. Both loaders go through
 * Load, which turns a WAV file into a clip. One-shot plays then go into a ring indexed by a
 * running count, while the music calls change one MusicState and trace only real changes.
 */
#include "platform/audio/RecordingAudio.h"

#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"
#include "platform/trace/Trace.h"

#include <filesystem>
#include <fmt/format.h>

namespace sq
{
// At least one slot, because PlayOneShot takes the count modulo the ring's size.
RecordingAudio::RecordingAudio(size_t playLogCapacity) : m_plays(playLogCapacity > 0 ? playLogCapacity : 1) {}

std::shared_ptr<AudioClip> RecordingAudio::Load(const std::string& filePath, bool music)
{
    WavSamples wav;
    std::string error;
    // A track is streamed by a real device as it plays; here only its name and length are kept,
    // so its frames (most of a megabyte) are never read.
    if (!(music ? ReadWavHeader(filePath, wav, error) : ReadWav(filePath, wav, error)))
    {
        Log::Warning(fmt::format("Audio clip '{}' could not be loaded: {}", filePath, error));
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::filesystem::path(filePath).stem().string();
    clip->sampleRate = wav.sampleRate;
    clip->channels = wav.channels;
    clip->samples = std::move(wav.samples);
    // 66150 frames at 44100 Hz give 1.5 seconds; the reader has already refused a rate of zero.
    clip->durationSeconds = static_cast<float>(static_cast<double>(wav.frames) / wav.sampleRate);
    clip->owner = this;
    clip->music = music;
    return clip;
}

std::shared_ptr<AudioClip> RecordingAudio::LoadClip(const std::string& filePath)
{
    return Load(filePath, false);
}

void RecordingAudio::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume)
{
    if (!clip) return;
    // With 4 slots, the sixth play (count 5) lands in slot 1 over the second one, releasing that
    // clip.
    Play& slot = m_plays[m_playCount % m_plays.size()];
    slot.clip = clip;
    slot.volume = volume;
    slot.frame = Trace::Get().Frame();
    ++m_playCount;
    TracePlay(*clip, volume);
}

std::shared_ptr<AudioClip> RecordingAudio::LoadMusic(const std::string& filePath)
{
    return Load(filePath, true);
}

void RecordingAudio::PlayMusic(const std::shared_ptr<AudioClip>& music, float volume)
{
    if (!music) return;
    // Replaces the whole state, so a track started during a pause begins unpaused.
    m_music = MusicState{music, ClampVolume(volume), false};
    TraceMusic("play", music->name);
}

void RecordingAudio::PauseMusic()
{
    if (!m_music.track || m_music.paused) return;
    m_music.paused = true;
    TraceMusic("pause", m_music.track->name);
}

void RecordingAudio::ResumeMusic()
{
    if (!m_music.track || !m_music.paused) return;
    m_music.paused = false;
    TraceMusic("resume", m_music.track->name);
}

void RecordingAudio::StopMusic()
{
    if (!m_music.track) return;
    // Copied first: the reset may drop the last reference to the clip that holds the name.
    std::string key = m_music.track->name;
    m_music = MusicState{};
    TraceMusic("stop", key);
}

std::vector<RecordingAudio::Play> RecordingAudio::Plays() const
{
    size_t kept = m_playCount < m_plays.size() ? m_playCount : m_plays.size();
    std::vector<Play> out;
    out.reserve(kept);
    // After 10 plays in 4 slots, i runs 6 to 9 and reads slots 2, 3, 0, 1.
    for (size_t i = m_playCount - kept; i < m_playCount; ++i)
        out.push_back(m_plays[i % m_plays.size()]);
    return out;
}

void RecordingAudio::ClearPlays()
{
    for (Play& play : m_plays)
        play = Play{};
    m_playCount = 0;
}
} // namespace sq
