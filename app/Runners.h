#pragma once

#include "app/LaunchOptions.h"

#include <string>
#include <vector>

// Drives the game with no window or sound device; prints one JSON summary per run. Exit status.
int RunHeadless(const LaunchOptions& options);
// Opens a window and plays; without a display, says so and runs headless. Exit status.
int RunWindow(const LaunchOptions& options);
// Runs the level headless for some frames and renders the last one offscreen to a PNG. Exit status.
int RunShot(const LaunchOptions& options);
// Removes the user's progress from a data directory and prints what went. Exit status.
int RunReset(const LaunchOptions& options);
int RunLint(const std::vector<std::string>& paths);
// Set by SIGINT/SIGTERM: the loops end and quit cleanly.
bool QuitSignalled();
void InstallQuitSignals();
