#pragma once
// What one run came to, for the headless summary line and the playtest tool.

#include <string>

struct RunReport
{
    std::string outcome = "timeout"; // "win", "lose", "timeout", "interrupted" (a signal) or "error"
    int level = 0;
    int earnedGem = 0;
    float size = 0.0f;
    int xCount = 0;
    int keys = 0;
    int keysCollected = 0; // keys picked up during this run
    int keysAtStart = 0;
    int coins = 0;
    double playStartSeconds = -1.0; // game time when the run started moving; -1 before
    float seconds = 0.0f;           // game time from the start of the run to its result
    std::string levelSource;        // the resource or file the level came from
    std::string error;              // why the run could not start, for outcome "error"
    // Set when the result of the run is known and its screen opened.
    bool finished = false;

    // The current world's report (a new world starts with a blank one).
    static RunReport& Current();
    void Reset() { *this = RunReport{}; }
};
