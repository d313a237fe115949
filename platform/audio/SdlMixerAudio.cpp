#include "platform/audio/SdlMixerAudio.h"

#include "platform/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <unistd.h>

namespace sq
{
namespace
{
// The sound libraries under SDL write their own diagnostics straight to the terminal while they
// probe for a device (several lines when a machine has none); the game's one warning says what
// failed and what it does instead, so the probe runs with standard error parked on /dev/null.
class QuietStandardError
{
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && devNull >= 0) ::dup2(devNull, STDERR_FILENO);
        if (devNull >= 0) ::close(devNull);
    }
    ~QuietStandardError()
    {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

bool OpenMixer(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(SdlMixerAudio::FREQUENCY_HZ, AUDIO_S16SYS, SdlMixerAudio::OUTPUT_CHANNELS,
                      SdlMixerAudio::CHUNK_FRAMES) != 0)
    {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}
} // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open()
{
    std::string error;
    bool forcedDummy = false;
    bool opened = false;
    {
        QuietStandardError quiet;
        opened = OpenMixer(error);
    }
    if (!opened)
    {
        Log::Warning(
            fmt::format("Audio device could not be opened ({}); using the silent dummy driver", error));
        // Override priority: a plain hint loses to an SDL_AUDIODRIVER variable naming the driver
        // that just failed.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        forcedDummy = true;
        if (!OpenMixer(error))
        {
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            Log::Error(
                fmt::format("Audio device could not be opened with the dummy driver either ({})", error));
            return nullptr;
        }
    }
    Mix_AllocateChannels(MIXER_CHANNELS);
    return std::unique_ptr<SdlMixerAudio>(new SdlMixerAudio(forcedDummy));
}

SdlMixerAudio::~SdlMixerAudio()
{
    Mix_HaltMusic();
    m_music.reset();
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (m_forcedDummy) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

std::shared_ptr<AudioClip> SdlMixerAudio::LoadClip(const std::string& filePath)
{
    SDL_RWops* file = SDL_RWFromFile(filePath.c_str(), "rb");
    Mix_Chunk* chunk = file ? Mix_LoadWAV_RW(file, 1) : nullptr;
    if (!chunk)
    {
        Log::Warning(fmt::format("Audio clip '{}' could not be loaded: {}", filePath, Mix_GetError()));
        return nullptr;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);

    auto clip = std::make_shared<AudioClip>();
    clip->name = std::filesystem::path(filePath).stem().string();
    clip->sampleRate = frequency;
    clip->channels = channels;
    // The chunk holds the samples already converted to the device format.
    int frameBytes = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    if (frequency > 0 && frameBytes > 0)
        clip->durationSeconds = static_cast<float>(
            static_cast<double>(chunk->alen / static_cast<Uint32>(frameBytes)) / frequency);
    // Mix_FreeChunk stays safe after the device is closed: it only stops plays while one is open.
    clip->backendHandle =
        std::shared_ptr<void>(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
    clip->owner = this;
    return clip;
}

void SdlMixerAudio::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volume)
{
    if (!clip) return;
    if (clip->owner != this || !clip->backendHandle || clip->music)
    {
        Log::Warning(fmt::format("Audio clip '{}' was not loaded by this device as an effect", clip->name));
        return;
    }
    TracePlay(*clip, volume);
    // The volume belongs to the channel, not the chunk, so overlapping plays of one clip keep
    // their own volumes; it is set before the play starts so the first buffer is already right.
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1);
    if (channel < 0) return;
    Mix_Volume(channel, static_cast<int>(std::lround(ClampVolume(volume) * MIX_MAX_VOLUME)));
    auto* chunk = static_cast<Mix_Chunk*>(clip->backendHandle.get());
    if (Mix_PlayChannel(channel, chunk, 0) < 0)
        Log::Warning(fmt::format("Audio clip '{}' could not be played: {}", clip->name, Mix_GetError()));
}

std::shared_ptr<AudioClip> SdlMixerAudio::LoadMusic(const std::string& filePath)
{
    Mix_Music* music = Mix_LoadMUS(filePath.c_str());
    if (!music)
    {
        Log::Warning(fmt::format("Music '{}' could not be loaded: {}", filePath, Mix_GetError()));
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::filesystem::path(filePath).stem().string();
    double seconds = Mix_MusicDuration(music);
    clip->durationSeconds = seconds > 0.0 ? static_cast<float>(seconds) : 0.0f;
    // Mix_FreeMusic halts the track first if it is the one playing.
    clip->backendHandle =
        std::shared_ptr<void>(music, [](void* m) { Mix_FreeMusic(static_cast<Mix_Music*>(m)); });
    clip->owner = this;
    clip->music = true;
    return clip;
}

void SdlMixerAudio::PlayMusic(const std::shared_ptr<AudioClip>& music, float volume)
{
    if (!music) return;
    if (music->owner != this || !music->backendHandle || !music->music)
    {
        Log::Warning(fmt::format("Music '{}' was not loaded by this device as music", music->name));
        return;
    }
    TraceMusic("play", music->name);
    Mix_VolumeMusic(static_cast<int>(std::lround(ClampVolume(volume) * MIX_MAX_VOLUME)));
    if (Mix_PlayMusic(static_cast<Mix_Music*>(music->backendHandle.get()), -1) < 0)
    {
        Log::Warning(fmt::format("Music '{}' could not be played: {}", music->name, Mix_GetError()));
        return;
    }
    m_music = music;
}

void SdlMixerAudio::SetMusicVolume(float volume)
{
    Mix_VolumeMusic(static_cast<int>(std::lround(ClampVolume(volume) * MIX_MAX_VOLUME)));
}

void SdlMixerAudio::PauseMusic()
{
    if (!m_music || Mix_PausedMusic()) return;
    TraceMusic("pause", m_music->name);
    Mix_PauseMusic();
}

void SdlMixerAudio::ResumeMusic()
{
    if (!m_music || !Mix_PausedMusic()) return;
    TraceMusic("resume", m_music->name);
    Mix_ResumeMusic();
}

void SdlMixerAudio::StopMusic()
{
    if (!m_music) return;
    TraceMusic("stop", m_music->name);
    Mix_HaltMusic();
    m_music.reset();
}

bool SdlMixerAudio::MusicPlaying() const
{
    return m_music && Mix_PlayingMusic();
}

bool SdlMixerAudio::MusicPaused() const
{
    return m_music && Mix_PausedMusic();
}

int SdlMixerAudio::PlayingCount() const
{
    return Mix_Playing(-1);
}

std::string SdlMixerAudio::DriverName() const
{
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}
} // namespace sq
