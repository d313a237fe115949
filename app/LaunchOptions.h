#pragma once
// The command line, parsed (see the usage in main.cpp; the format is a contract with tests and tools).

#include <optional>
#include <string>

struct LaunchOptions
{
    std::string command = "play"; // play, run, playtest, shot, sandbox, lint, reset, restore
    std::string dataDir;
    std::optional<int> level;
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool headless = false;
    uint64_t seed = 1;
    bool seedGiven = false;
    std::string bot = "none";
    bool botGiven = false; // play: a bot steers the window
    std::string ads = "reward";
    int runs = 1;
    long frames = 0; // 0: until the run ends (with a safety cap)
    std::string script;
    std::string trace;
    std::string levelFile;    // a level file from outside the assets (--level-file)
    bool memoryStore = false; // keep the settings store in memory (the playtest's fresh profiles)
    bool log = false;
    std::string restoreFile; // restore: the kept copy of a record
    std::string out;         // shot: the PNG file
    std::string screen;      // sandbox: the one screen shown over the waiting level, by scene name
    long shotFrame = 150;    // shot: frames run before the picture (2.5 s: the run is under way)
    std::string shotScreen;  // shot: the screen to open and wait for instead of counting frames
    std::string uiJson;      // shot: where to write the layout dump of the pictured frame
    bool shotBotGiven = false;
    bool stats = false;  // play: print the frame-time split when the window closes
    bool strict = false; // an exception from game code ends the run instead of being logged
    bool msaaGiven = false;
    int msaa = 4;                // play and shot: samples per pixel where the driver offers them (0: off)
    int maxFps = 60;             // play: frame-rate cap where vsync does not pace (0: none)
    bool debug = false;          // the developer overlay from the start
    std::string autoScreenshots; // play: walk the levels into this folder, then write a contact sheet
    int firstLevel = 1;          // play --auto-screenshots --levels A-B
    int lastLevel = 1;
};
