#pragma once
// The difficulty curve the catalogue is tuned to, checked on a playtest's results: the casual bot
// (a player who has got the hang of it) wins most of the first ten levels and some of the last
// ten, its win rate falls band by band and never jumps between neighbouring levels, the strong bot
// wins every run, and the novice wins most runs of the first five levels.

#include <map>
#include <string>
#include <vector>

struct CurveCheck
{
    // Wins and runs per level and bot.
    struct Result
    {
        int wins = 0;
        int runs = 0;
    };
    using Results = std::map<std::string, std::map<int, Result>>; // bot -> level -> result

    struct Rule
    {
        std::string name;
        bool pass = false;
        std::string detail; // the figure the verdict rests on
    };

    // Every rule, in a fixed order; a rule whose levels or bot were not played fails and says so.
    static std::vector<Rule> Evaluate(const Results& results);
    // Per bot, its wins per level as one digit each (9 for nine or more), for reports.
    static std::string WinString(const std::map<int, Result>& levels);
};
