/*
 * Turns win counts per bot and level into pass or fail verdicts, each with the figure behind it.
 * Evaluate looks up three bots by name and hands their level maps to Share, which pools a range
 * into one rate or returns -1 when a level was not played. That negative value runs through every
 * rule: it fails the verdict and swaps the figure for a "not played" text. WinString is separate
 * and only condenses one bot's wins.
 */
#include "run/CurveCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int FIRST = 1;
constexpr int LAST = 60;
constexpr int BAND = 10;
constexpr int SMOOTH = 5;

std::string Percent(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", 100.0 * v);
    return text;
}

// The share of runs won over levels [a, b], or a negative number when any of them is missing.
double Share(const std::map<int, CurveCheck::Result>* levels, int a, int b)
{
    if (!levels) return -1.0;
    int wins = 0, runs = 0;
    for (int k = a; k <= b; ++k)
    {
        auto it = levels->find(k);
        if (it == levels->end() || it->second.runs == 0) return -1.0;
        wins += it->second.wins;
        runs += it->second.runs;
    }
    // Pooled by run, not averaged by level: 9 of 10 and 1 of 2 give 10/12, about 83 %, where a
    // mean of the two rates would give 70 %.
    return static_cast<double>(wins) / runs;
}
} // namespace

std::string CurveCheck::WinString(const std::map<int, Result>& levels)
{
    std::string s;
    // The map iterates in ascending level order, so wins of 3 on level 1 and 12 on level 2 give
    // "39".
    for (const auto& [level, r] : levels)
        s += static_cast<char>('0' + std::min(9, r.wins));
    return s;
}

std::vector<CurveCheck::Rule> CurveCheck::Evaluate(const Results& results)
{
    auto of = [&](const char* bot) -> const std::map<int, Result>*
    {
        auto it = results.find(bot);
        return it == results.end() ? nullptr : &it->second;
    };
    const auto* casual = of("casual");
    const auto* strong = of("strong");
    const auto* novice = of("novice");
    std::vector<Rule> rules;
    auto missing = [](const char* what) { return std::string("not played: ") + what; };

    {
        const double s = Share(casual, 1, 10);
        // The unrounded share is compared, so 79.7 % fails although its detail reads "80 %".
        rules.push_back({"casual wins at least 80 % of levels 1-10", s >= 0.8,
                         s < 0 ? missing("casual on levels 1-10") : Percent(s)});
    }
    {
        const double s = Share(casual, 51, 60);
        rules.push_back({"casual wins 10 % to 50 % of levels 51-60", s >= 0.1 && s <= 0.5,
                         s < 0 ? missing("casual on levels 51-60") : Percent(s)});
    }
    {
        Rule r{"casual's win rate per band of ten levels never rises by more than 5 points", true, ""};
        double last = -1.0;
        for (int a = FIRST; a <= LAST; a += BAND)
        {
            const double s = Share(casual, a, a + BAND - 1);
            if (s < 0)
            {
                r.pass = false;
                r.detail = missing("casual on every level 1-60");
                break;
            }
            // A rise that is too large does not end the loop, so the detail still lists every
            // band.
            r.detail += (r.detail.empty() ? "" : ", ") + Percent(s);
            // Whole points, as the rates are reported.
            if (last >= 0 && std::lround(100.0 * s) - std::lround(100.0 * last) > 5) r.pass = false;
            // Each band is held against the one just before it, so 50, 54, 58 passes.
            last = s;
        }
        rules.push_back(r);
    }
    {
        // Smoothed over the five levels of each chapter, as the level bar groups them: a window
        // sliding one level at a time moves by at most a fifth of a level's range, so it could
        // never show a cliff.
        Rule r{
            "casual's win rate over each five levels never jumps by more than 40 points from the five before",
            true, ""};
        double last = -1.0, worst = 0.0;
        int at = FIRST;
        for (int a = FIRST; a <= LAST && r.pass; a += SMOOTH)
        {
            const double s = Share(casual, a, a + SMOOTH - 1);
            if (s < 0)
            {
                r.pass = false;
                r.detail = missing("casual on every level 1-60");
                break;
            }
            // Falls count as much as rises, and the strict comparison keeps the earliest of equal
            // jumps.
            if (last >= 0 && std::fabs(s - last) > worst)
            {
                worst = std::fabs(s - last);
                at = a;
            }
            last = s;
        }
        if (r.pass)
        {
            // Rounded first: 40.4 points pass, 40.6 fail.
            r.pass = std::lround(100.0 * worst) <= 40;
            char text[64];
            std::snprintf(text, sizeof text, "largest %.0f points, into levels %d-%d", 100.0 * worst, at,
                          at + SMOOTH - 1);
            r.detail = text;
        }
        rules.push_back(r);
    }
    {
        const double s = Share(strong, FIRST, LAST);
        // Equal counts divide to exactly 1.0, so one loss in 300 runs fails even though the detail
        // rounds to "100 %".
        rules.push_back({"strong wins every level on every seed", s == 1.0,
                         s < 0 ? missing("strong on every level 1-60") : Percent(s)});
    }
    {
        const double s = Share(novice, 1, 5);
        rules.push_back({"novice wins most of levels 1-5", s > 0.5,
                         s < 0 ? missing("novice on levels 1-5") : Percent(s)});
    }
    return rules;
}
