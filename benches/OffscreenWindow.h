#pragma once
// The rendering benchmarks' window: SDL's offscreen driver gives a GL context with no display.

#include "platform/window/Window.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

// False, with the benchmark skipped for the reason, when no window opens.
inline bool OpenOffscreenWindow(sq::Window& window, benchmark::State& state, int width, int height)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (window.Open("bench", width, height, false)) return true;
    state.SkipWithError(window.Error().c_str());
    return false;
}
