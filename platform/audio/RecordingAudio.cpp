#include "platform/audio/RecordingAudio.h"

#include "platform/core/Log.h"
#include "platform/trace/Trace.h"

#include <SDL.h>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

namespace sq
{
RecordingAudio::RecordingAudio(size_t playLogCapacity) : m_plays(playLogCapacity > 0 ? playLogCapacity : 1) {}

std::shared_ptr<AudioClip> RecordingAudio::LoadClip(const std::string& filePath)
{
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(filePath.c_str(), &format, &data, &length))
    {
        Log::Warning(fmt::format("Audio clip '{}' could not be loaded: {}", filePath, SDL_GetError()));
        return nullptr;
    }

    // Keep the file's rate and channel count; only the sample format is made uniform.
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS,
                                  format.channels, format.freq);
    if (built < 0 || format.channels == 0 || format.freq <= 0)
    {
        Log::Warning(fmt::format("Audio clip '{}' has an unsupported format: {}", filePath, SDL_GetError()));
        SDL_FreeWAV(data);
        return nullptr;
    }
    std::vector<Uint8> converted(static_cast<size_t>(length) * static_cast<size_t>(built ? cvt.len_mult : 1));
    std::memcpy(converted.data(), data, length);
    SDL_FreeWAV(data);
    size_t convertedLength = length;
    if (built)
    {
        cvt.buf = converted.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0)
        {
            Log::Warning(fmt::format("Audio clip '{}' could not be converted: {}", filePath, SDL_GetError()));
            return nullptr;
        }
        convertedLength = static_cast<size_t>(cvt.len_cvt);
    }

    auto clip = std::make_shared<AudioClip>();
    clip->name = std::filesystem::path(filePath).stem().string();
    clip->sampleRate = format.freq;
    clip->channels = format.channels;
    size_t frameBytes = sizeof(int16_t) * format.channels;
    size_t frames = convertedLength / frameBytes;
    clip->samples.resize(frames * format.channels);
    std::memcpy(clip->samples.data(), converted.data(), frames * frameBytes);
    clip->durationSeconds = static_cast<float>(static_cast<double>(frames) / format.freq);
    clip->owner = this;
    return clip;
}

void RecordingAudio::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume)
{
    if (!clip) return;
    Play& slot = m_plays[m_playCount % m_plays.size()];
    slot.clip = clip;
    slot.volume = volume;
    slot.frame = Trace::Get().Frame();
    ++m_playCount;
    TracePlay(*clip, volume);
}

std::shared_ptr<AudioClip> RecordingAudio::LoadMusic(const std::string& filePath)
{
    std::shared_ptr<AudioClip> clip = LoadClip(filePath);
    if (clip) clip->music = true;
    return clip;
}

void RecordingAudio::PlayMusic(const std::shared_ptr<AudioClip>& music, float volume)
{
    if (!music) return;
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
    std::string key = m_music.track->name;
    m_music = MusicState{};
    TraceMusic("stop", key);
}

std::vector<RecordingAudio::Play> RecordingAudio::Plays() const
{
    size_t kept = m_playCount < m_plays.size() ? m_playCount : m_plays.size();
    std::vector<Play> out;
    out.reserve(kept);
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
