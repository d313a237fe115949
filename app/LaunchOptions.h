#pragma once
// The command line, parsed (see the usage in main.cpp; the format is a contract with tests and tools).

#include <optional>
#include <string>

struct LaunchOptions
{
    std::string command = "play"; // play, run, playtest, shot, lint, reset
    std::string dataDir;
    std::optional<int> level;
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool headless = false;
    uint64_t seed = 1;
    bool seedGiven = false;
    std::string bot = "none";
    std::string ads = "reward";
    int runs = 1;
    long frames = 0; // 0: until the run ends (with a safety cap)
    std::string script;
    std::string trace;
    bool log = false;
    bool strict = false; // an exception from game code ends the run instead of being logged
};
