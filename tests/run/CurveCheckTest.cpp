// The difficulty-curve rules on made-up playtest results: a curve that holds, and one breach of
// each rule that only that rule reports.

#include "run/CurveCheck.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Three runs a level: casual falls from all wins to one in three (bands of 100, 67, 67, 33, 33 and
// 33 %), the strong bot wins everything, the novice wins the opening.
CurveCheck::Results Holding()
{
    CurveCheck::Results r;
    for (int k = 1; k <= 60; ++k)
    {
        r["strong"][k] = {3, 3};
        r["novice"][k] = {k <= 5 ? 2 : 0, 3};
        r["casual"][k] = {k <= 10 ? 3 : (k <= 30 ? 2 : 1), 3};
    }
    return r;
}
} // namespace

TEST(CurveCheckTest, EachRuleFailsOnItsOwnBreachOnly)
{
    struct Case
    {
        const char* what;
        std::function<void(CurveCheck::Results&)> breach;
        int rule; // index of the one rule that must fail; -1 none
    };
    const Case cases[] = {
        {"the curve as tuned", [](CurveCheck::Results&) {}, -1},
        {"the opening too hard for casual",
         [](CurveCheck::Results& r)
         {
             for (int k : {1, 3, 5, 7})
                 r["casual"][k] = {1, 3};
         },
         0},
        {"the last levels too easy for casual",
         [](CurveCheck::Results& r)
         {
             for (int k = 31; k <= 60; ++k)
                 r["casual"][k] = {2, 3};
         },
         1},
        {"the last ten levels out of casual's reach",
         [](CurveCheck::Results& r)
         {
             for (int k = 51; k <= 60; ++k)
                 r["casual"][k] = {0, 3};
         },
         1},
        {"a band easier than the one before it",
         [](CurveCheck::Results& r)
         {
             for (int k = 41; k <= 50; ++k)
                 r["casual"][k] = {2, 3};
         },
         2},
        {"a cliff between neighbouring chapters",
         [](CurveCheck::Results& r)
         {
             for (int k = 1; k <= 30; ++k)
                 r["casual"][k] = {3, 3};
         },
         3},
        {"one strong loss",
         [](CurveCheck::Results& r) {
             r["strong"][44] = {2, 3};
         },
         4},
        {"the novice lost in the opening",
         [](CurveCheck::Results& r)
         {
             for (int k = 1; k <= 5; ++k)
                 r["novice"][k] = {1, 3};
         },
         5},
        {"a level not played by the strong bot", [](CurveCheck::Results& r) { r["strong"].erase(60); }, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CurveCheck::Results results = Holding();
        c.breach(results);
        const auto rules = CurveCheck::Evaluate(results);
        ASSERT_EQ(rules.size(), 6u);
        for (size_t i = 0; i < rules.size(); ++i)
            EXPECT_EQ(rules[i].pass, static_cast<int>(i) != c.rule)
                << rules[i].name << ": " << rules[i].detail;
    }
}

TEST(CurveCheckTest, TheWinStringHasOneDigitPerLevelInLevelOrder)
{
    std::map<int, CurveCheck::Result> levels{{3, {1, 3}}, {1, {3, 3}}, {2, {0, 3}}, {4, {12, 12}}};
    EXPECT_EQ(CurveCheck::WinString(levels), "3019");
}
