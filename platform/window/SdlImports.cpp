// Forwarders for the SDL functions the game, its tests and the debug overlay call (see LazyLibrary.h).

#include "platform/core/LazyLibrary.h"

#include <SDL.h>

// Ties the forwarding macro to SdlLibrary, so an entry below gives just the return type, the name,
// the parameter list and the argument list. The two lists stay in their own parentheses, because
// the preprocessor then takes each as one macro argument, whatever commas it holds. The parameters
// are spelled out a second time as plain names because a macro cannot strip the types from a
// declaration to build the call.
#define SQ_LAZY(ret, name, params, args) SQ_LAZY_FORWARD(SdlLibrary, ret, name, params, args)

// The entries run in ASCII order of the names, capitals before small letters, which is why the
// SDL_GL_ group comes before SDL_GameController and SDL_free and SDL_malloc close the list. Types
// must match the declarations in SDL.h. The argument names must follow the order of the
// parameters: in SDL_SetWindowSize, w and h are both int, so a swap would compile and turn an
// 800x600 request into 600x800. A function without parameters is written with (void) as its
// parameters and () as its arguments, and a new SDL call elsewhere in the game needs its own entry
// here.
SQ_LAZY(int, SDL_BuildAudioCVT,
        (SDL_AudioCVT * cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate,
         SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate),
        (cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))
SQ_LAZY(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled))
SQ_LAZY(int, SDL_ConvertAudio, (SDL_AudioCVT * cvt), (cvt))
SQ_LAZY(SDL_Surface*, SDL_CreateRGBSurfaceFrom,
        (void* pixels, int width, int height, int depth, int pitch, Uint32 Rmask, Uint32 Gmask, Uint32 Bmask,
         Uint32 Amask),
        (pixels, width, height, depth, pitch, Rmask, Gmask, Bmask, Amask))
SQ_LAZY(SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id))
SQ_LAZY(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
        (title, x, y, w, h, flags))
SQ_LAZY(void, SDL_Delay, (Uint32 ms), (ms))
SQ_LAZY(void, SDL_DestroyWindow, (SDL_Window * window), (window))
SQ_LAZY(void, SDL_FreeCursor, (SDL_Cursor * cursor), (cursor))
SQ_LAZY(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
SQ_LAZY(void, SDL_FreeWAV, (Uint8 * audio_buf), (audio_buf))
SQ_LAZY(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
SQ_LAZY(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))
SQ_LAZY(int, SDL_GL_GetAttribute, (SDL_GLattr attr, int* value), (attr, value))
SQ_LAZY(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
SQ_LAZY(void*, SDL_GL_GetProcAddress, (const char* proc), (proc))
SQ_LAZY(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
SQ_LAZY(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))
SQ_LAZY(int, SDL_GL_SetSwapInterval, (int interval), (interval))
SQ_LAZY(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))
SQ_LAZY(int, SDL_GameControllerAddMapping, (const char* mappingString), (mappingString))
SQ_LAZY(void, SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))
SQ_LAZY(SDL_bool, SDL_GameControllerGetAttached, (SDL_GameController * gamecontroller), (gamecontroller))
SQ_LAZY(Sint16, SDL_GameControllerGetAxis, (SDL_GameController * gamecontroller, SDL_GameControllerAxis axis),
        (gamecontroller, axis))
SQ_LAZY(Uint8, SDL_GameControllerGetButton,
        (SDL_GameController * gamecontroller, SDL_GameControllerButton button), (gamecontroller, button))
SQ_LAZY(const char*, SDL_GameControllerNameForIndex, (int joystick_index), (joystick_index))
SQ_LAZY(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
SQ_LAZY(int, SDL_GameControllerRumble,
        (SDL_GameController * gamecontroller, Uint16 low_frequency_rumble, Uint16 high_frequency_rumble,
         Uint32 duration_ms),
        (gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms))
SQ_LAZY(void, SDL_GameControllerUpdate, (void), ())
SQ_LAZY(char*, SDL_GetClipboardText, (void), ())
SQ_LAZY(const char*, SDL_GetCurrentAudioDriver, (void), ())
SQ_LAZY(const char*, SDL_GetCurrentVideoDriver, (void), ())
SQ_LAZY(int, SDL_GetDesktopDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode))
SQ_LAZY(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
SQ_LAZY(int, SDL_GetDisplayDPI, (int displayIndex, float* ddpi, float* hdpi, float* vdpi),
        (displayIndex, ddpi, hdpi, vdpi))
SQ_LAZY(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))
SQ_LAZY(const char*, SDL_GetError, (void), ())
SQ_LAZY(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y))
SQ_LAZY(const char*, SDL_GetHint, (const char* name), (name))
SQ_LAZY(const char*, SDL_GetKeyName, (SDL_Keycode key), (key))
SQ_LAZY(SDL_Window*, SDL_GetKeyboardFocus, (void), ())
SQ_LAZY(const Uint8*, SDL_GetKeyboardState, (int* numkeys), (numkeys))
SQ_LAZY(SDL_Keymod, SDL_GetModState, (void), ())
SQ_LAZY(SDL_Window*, SDL_GetMouseFocus, (void), ())
SQ_LAZY(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y))
SQ_LAZY(int, SDL_GetNumVideoDisplays, (void), ())
SQ_LAZY(Uint64, SDL_GetPerformanceCounter, (void), ())
SQ_LAZY(Uint64, SDL_GetPerformanceFrequency, (void), ())
SQ_LAZY(Uint32, SDL_GetTicks, (void), ())
SQ_LAZY(Uint64, SDL_GetTicks64, (void), ())
SQ_LAZY(void, SDL_GetVersion, (SDL_version * ver), (ver))
SQ_LAZY(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
SQ_LAZY(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))
SQ_LAZY(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))
SQ_LAZY(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))
SQ_LAZY(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
SQ_LAZY(SDL_bool, SDL_HasClipboardText, (void), ())
SQ_LAZY(int, SDL_Init, (Uint32 flags), (flags))
SQ_LAZY(int, SDL_InitSubSystem, (Uint32 flags), (flags))
SQ_LAZY(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))
SQ_LAZY(int, SDL_JoystickAttachVirtualEx, (const SDL_VirtualJoystickDesc* desc), (desc))
SQ_LAZY(int, SDL_JoystickDetachVirtual, (int device_index), (device_index))
SQ_LAZY(SDL_AudioSpec*, SDL_LoadWAV_RW,
        (SDL_RWops * src, int freesrc, SDL_AudioSpec* wanted, Uint8** audio_buf, Uint32* audio_len),
        (src, freesrc, wanted, audio_buf, audio_len))
SQ_LAZY(int, SDL_NumJoysticks, (void), ())
SQ_LAZY(int, SDL_OpenURL, (const char* url), (url))
SQ_LAZY(int, SDL_PollEvent, (SDL_Event * event), (event))
SQ_LAZY(int, SDL_PushEvent, (SDL_Event * event), (event))
SQ_LAZY(void, SDL_Quit, (void), ())
SQ_LAZY(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
SQ_LAZY(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))
SQ_LAZY(void, SDL_RaiseWindow, (SDL_Window * window), (window))
SQ_LAZY(SDL_bool, SDL_ResetHint, (const char* name), (name))
SQ_LAZY(int, SDL_SetClipboardText, (const char* text), (text))
SQ_LAZY(void, SDL_SetCursor, (SDL_Cursor * cursor), (cursor))
SQ_LAZY(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
SQ_LAZY(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),
        (name, value, priority))
SQ_LAZY(int, SDL_SetMemoryFunctions,
        (SDL_malloc_func malloc_func, SDL_calloc_func calloc_func, SDL_realloc_func realloc_func,
         SDL_free_func free_func),
        (malloc_func, calloc_func, realloc_func, free_func))
SQ_LAZY(void, SDL_SetTextInputRect, (const SDL_Rect* rect), (rect))
SQ_LAZY(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
SQ_LAZY(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
SQ_LAZY(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
SQ_LAZY(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
SQ_LAZY(int, SDL_ShowCursor, (int toggle), (toggle))
SQ_LAZY(int, SDL_ShowSimpleMessageBox,
        (Uint32 flags, const char* title, const char* message, SDL_Window* window),
        (flags, title, message, window))
SQ_LAZY(void, SDL_StartTextInput, (void), ())
SQ_LAZY(void, SDL_StopTextInput, (void), ())
SQ_LAZY(void, SDL_WarpMouseInWindow, (SDL_Window * window, int x, int y), (window, x, y))
SQ_LAZY(Uint32, SDL_WasInit, (Uint32 flags), (flags))
SQ_LAZY(void, SDL_free, (void* mem), (mem))
SQ_LAZY(void*, SDL_malloc, (size_t size), (size))
