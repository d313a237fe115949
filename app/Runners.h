#pragma once

#include "app/LaunchOptions.h"

#include <cstdint>
#include <string>
#include <vector>

class GameSession;

// Drives the game with no window or sound device; prints one JSON summary per run. Exit status.
int RunHeadless(const LaunchOptions& options);
// Opens a window and plays; without a display, says so and runs headless. Exit status.
int RunWindow(const LaunchOptions& options);
// Runs the level headless for some frames and renders the last one offscreen to a PNG. Exit status.
int RunShot(const LaunchOptions& options);
// The sandbox: one element kind (`element`, a template under Elements/ or its element type) on a
// short straight road, or the one screen `options.screen`; in a window, headless or as a shot, over
// a scratch data folder. Exit status (2 for an unknown kind or screen).
int RunSandbox(const LaunchOptions& options, const std::string& element);
// Puts the screen `name` in the place of Home over the level waiting at its start, running frames
// until it is loaded; false with the reason when it cannot.
bool ShowOnlyScreen(GameSession& session, const std::string& name, std::string& error);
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
    std::vector<std::string> bots{"strong", "casual", "novice"};
    bool json = false;
    std::string reportDir;
    // Check the difficulty curve the catalogue is tuned to; the exit status says whether it holds.
    bool check = false;
};
// Plays levels headless with bots, in this process, and prints a table or JSON. Exit status.
int RunPlaytest(const PlaytestOptions& options);
// Set by SIGINT, SIGTERM or SIGHUP: the loops end and quit cleanly.
bool QuitSignalled();
// The signal that asked to quit; 0 when none has.
int QuitSignal();
void InstallQuitSignals();
