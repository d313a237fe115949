// Forwarders for the SDL_mixer functions the game and its tests call (see LazyLibrary.h).

#include "platform/core/LazyLibrary.h"

#include <SDL_mixer.h>

// Fixes MixerLibrary as the library, so an entry below gives only a return type, a name, a
// parameter list and the arguments to pass on. The last two carry their own parentheses because
// the preprocessor splits at bare commas: (int which, int ms) has to arrive as one macro argument,
// not two.
#define SQ_LAZY(ret, name, params, args) SQ_LAZY_FORWARD(MixerLibrary, ret, name, params, args)

// Each entry repeats a signature from SDL_mixer.h, and its last group must name the same
// parameters in the same order, since a swap between two ints such as which and ms would still
// compile. A function without parameters is written (void) for the declaration but () for the
// call, because void cannot be passed as an argument.
SQ_LAZY(int, Mix_AllocateChannels, (int numchans), (numchans))
SQ_LAZY(void, Mix_CloseAudio, (void), ())
SQ_LAZY(int, Mix_FadeInMusic, (Mix_Music * music, int loops, int ms), (music, loops, ms))
SQ_LAZY(int, Mix_FadeOutChannel, (int which, int ms), (which, ms))
SQ_LAZY(int, Mix_FadeOutMusic, (int ms), (ms))
SQ_LAZY(void, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))
SQ_LAZY(void, Mix_FreeMusic, (Mix_Music * music), (music))
SQ_LAZY(int, Mix_GroupAvailable, (int tag), (tag))
SQ_LAZY(int, Mix_GroupOldest, (int tag), (tag))
SQ_LAZY(int, Mix_HaltChannel, (int channel), (channel))
SQ_LAZY(int, Mix_HaltMusic, (void), ())
SQ_LAZY(double, Mix_MusicDuration, (Mix_Music * music), (music))
SQ_LAZY(int, Mix_Init, (int flags), (flags))
SQ_LAZY(const SDL_version*, Mix_Linked_Version, (void), ())
SQ_LAZY(Mix_Music*, Mix_LoadMUS, (const char* file), (file))
SQ_LAZY(Mix_Chunk*, Mix_LoadWAV_RW, (SDL_RWops * src, int freesrc), (src, freesrc))
SQ_LAZY(int, Mix_OpenAudio, (int frequency, Uint16 format, int channels, int chunksize),
        (frequency, format, channels, chunksize))
SQ_LAZY(void, Mix_Pause, (int channel), (channel))
SQ_LAZY(void, Mix_PauseMusic, (void), ())
SQ_LAZY(int, Mix_PausedMusic, (void), ())
SQ_LAZY(int, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops))
SQ_LAZY(int, Mix_PlayMusic, (Mix_Music * music, int loops), (music, loops))
SQ_LAZY(int, Mix_Playing, (int channel), (channel))
SQ_LAZY(int, Mix_PlayingMusic, (void), ())
SQ_LAZY(int, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels), (frequency, format, channels))
SQ_LAZY(Mix_Chunk*, Mix_QuickLoad_RAW, (Uint8 * mem, Uint32 len), (mem, len))
SQ_LAZY(void, Mix_Quit, (void), ())
SQ_LAZY(void, Mix_Resume, (int channel), (channel))
SQ_LAZY(void, Mix_ResumeMusic, (void), ())
SQ_LAZY(int, Mix_Volume, (int channel, int volume), (channel, volume))
SQ_LAZY(int, Mix_VolumeChunk, (Mix_Chunk * chunk, int volume), (chunk, volume))
SQ_LAZY(int, Mix_VolumeMusic, (int volume), (volume))
