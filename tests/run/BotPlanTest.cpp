// The strong bot's path planner on hand-made roads ahead: which way it heads from the centre.

#include "run/LanePlanner.h"

#include <gtest/gtest.h>

namespace
{
using Mark = RoadMark;

Mark Harm(float ahead, float lateral, float half = 0.45f)
{
    return {ahead - 0.45f, ahead + 0.45f, lateral, half, -5.0f, false};
}
Mark Prize(float ahead, float lateral)
{
    return {ahead - 0.3f, ahead + 0.3f, lateral, 0.3f, 2.5f, false};
}
Mark Slot(float ahead, float lateral, float weight)
{
    return {ahead - 0.4f, ahead + 0.4f, lateral, 1.0f, weight, true};
}

// The lane the planner arrives at when it follows its own plan for `steps` slices.
float Follow(std::vector<Mark> marks, float lane, int steps)
{
    LanePlanner planner;
    for (int i = 0; i < steps; ++i)
    {
        lane = planner.PlanLane(marks, lane, 0.74f, 0.8f, 28.0f);
        for (Mark& m : marks)
        {
            m.nearAhead -= 1.0f;
            m.farAhead -= 1.0f;
        }
    }
    return lane;
}
} // namespace

TEST(BotPlanTest, ThePlanGoesRoundHarmTowardsPrizesAndThroughTheWeakestSlot)
{
    struct Case
    {
        const char* what;
        std::vector<Mark> marks;
        int steps;
        float lo, hi; // where the lane must end up
    };
    const Case cases[] = {
        {"nothing ahead: stay", {}, 6, -0.01f, 0.01f},
        {"a pillar in the middle: pass beside it", {Harm(6, 0)}, 6, -3.0f, 3.0f},
        {"a gem on the right: near enough to touch it", {Prize(8, 2.0f)}, 8, 1.06f, 2.6f},
        {"pillars at both sides: stay between them", {Harm(6, -1.9f), Harm(6, 1.9f)}, 6, -0.3f, 0.3f},
        {"the empty slot is on the left",
         {Slot(10, -2.0f, 0.5f), Slot(10, 0.0f, -3.0f), Slot(10, 2.0f, -1.5f)},
         10,
         -2.6f,
         -1.05f},
        {"a wall with a gap on the right, then a gem on the left",
         {Harm(5, -1.0f, 2.0f), Prize(14, -2.0f)},
         14,
         -2.6f,
         -1.06f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        float lane = Follow(c.marks, 0.0f, c.steps);
        EXPECT_GE(lane, c.lo);
        EXPECT_LE(lane, c.hi);
    }
    // A row of finish gates, shrinking and growing by turns: beside the shrinking one a slice
    // before it is reached.
    std::vector<Mark> gates = {{5.6f, 6.0f, 0, 1, -4, false},
                               {11.6f, 12, 0, 1, 3, false},
                               {17.6f, 18, 0, 1, -4, false},
                               {23.6f, 24, 0, 1, 3, false}};
    float at = 0.83f;
    LanePlanner planner;
    for (int i = 0; i < 4; ++i)
    {
        at = planner.PlanLane(gates, at, 0.55f, 0.8f, 28.0f);
        for (Mark& m : gates)
        {
            m.nearAhead -= 1.0f;
            m.farAhead -= 1.0f;
        }
    }
    EXPECT_GT(std::abs(at), 1.0f + 0.55f);
    // Beside the pillar, not through it, at the moment it is passed; beyond the wall's end when
    // the wall is passed.
    EXPECT_GT(std::abs(Follow({Harm(6, 0)}, 0.0f, 6)), 0.45f + 0.74f);
    EXPECT_GT(Follow({Harm(5, -1.0f, 2.0f), Prize(14, -2.0f)}, 0.0f, 5), 1.0f + 0.74f);
}
