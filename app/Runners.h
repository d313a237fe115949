#pragma once

#include "app/LaunchOptions.h"

#include <cstdint>
#include <string>
#include <vector>

// Drives the game with no window or sound device; prints one JSON summary per run. Exit status.
int RunHeadless(const LaunchOptions& options);
// Opens a window and plays; without a display, says so and runs headless. Exit status.
int RunWindow(const LaunchOptions& options);
// Runs the level headless for some frames and renders the last one offscreen to a PNG. Exit status.
int RunShot(const LaunchOptions& options);
// The screens `shot --screen` can open.
const std::vector<std::string>& ShotScreens();
// Removes the user's progress from a data directory and prints what went. Exit status.
int RunReset(const LaunchOptions& options);
// Puts a kept copy of a record back under its key, keeping the text it replaces. Exit status.
int RunRestore(const LaunchOptions& options);
// Writes a generated level file (`generate`). Exit status.
int RunGenerate(float difficulty, uint64_t seed, const std::string& out);
// Checks level, pattern, section and element templates, and an assets folder's level catalogue
// and generator (`lint`). Exit status.
int RunLint(const std::vector<std::string>& paths);
// The catalogue's and the level files' own checks, as problem lines; `levels` counts the levels.
std::vector<std::string> LintLevels(const std::vector<std::string>& paths, int& levels);
struct PlaytestOptions
{
    int firstLevel = 1;
    int lastLevel = 60;
    int seeds = 1;
    std::vector<std::string> bots{"strong", "novice"};
    bool json = false;
    std::string reportDir;
};
// Plays levels headless with bots, in this process, and prints a table or JSON. Exit status.
int RunPlaytest(const PlaytestOptions& options);
// Set by SIGINT/SIGTERM: the loops end and quit cleanly.
bool QuitSignalled();
void InstallQuitSignals();
