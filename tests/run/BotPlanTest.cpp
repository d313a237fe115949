// The strong bot's path planner on hand-made roads ahead: which way it heads from the centre.

#include "run/LanePlanner.h"
#include "tests/support/PlainLanePlanner.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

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

TEST(BotPlanTest, ThePlannerChoosesExactlyAsThePlainSearchOnRandomRoads)
{
    // Roads as busy as the catalogue's and busier, marks of every shape, blobs of every width, reaches
    // from one lane to past the road's width; each road is followed for a few steps, as a bot does,
    // with the same planner (it keeps its grids from call to call).
    std::mt19937 rng(20261226u);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    const float weights[] = {-7.5f, -6.0f, -5.0f, -4.5f, -3.0f, -1.5f, -1.0f, 0.2f,
                             0.3f,  0.5f,  1.0f,  2.0f,  2.5f,  3.0f,  4.0f};
    LanePlanner planner;
    int moved = 0;
    for (int road = 0; road < 400; ++road)
    {
        std::vector<Mark> marks(std::uniform_int_distribution<int>(0, 60)(rng));
        for (Mark& m : marks)
        {
            const float near = uniform(-3.0f, 32.0f);
            // Lanes that fall on the grid's own lanes, and exactly on their edges, as well as anywhere.
            const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
            const float lateral =
                kind == 0 ? -2.6f + 0.2f * static_cast<float>(std::uniform_int_distribution<int>(-2, 28)(rng))
                : kind == 1 ? std::round(uniform(-3.2f, 3.2f) * 10.0f) / 10.0f
                            : uniform(-3.5f, 3.5f);
            m = {near,
                 near + uniform(0.0f, 3.0f),
                 lateral,
                 kind == 3 ? 0.5f : uniform(0.0f, 1.6f),
                 weights[std::uniform_int_distribution<size_t>(0, std::size(weights) - 1)(rng)],
                 std::uniform_int_distribution<int>(0, 3)(rng) == 0};
        }
        if (road % 50 == 7 && !marks.empty()) marks[0].lateral = std::numeric_limits<float>::quiet_NaN();
        float lane = uniform(-2.8f, 2.8f);
        const float halfWidth = uniform(0.3f, 1.3f);
        const float lateralPerUnit = road % 40 == 0 ? uniform(0.0f, 8.0f) : uniform(0.3f, 1.0f);
        const float lookahead = road % 3 == 0 ? 28.0f : uniform(1.0f, 30.0f);
        const int slicesOn = road % 4 == 0 ? std::uniform_int_distribution<int>(1, 12)(rng) : 1;
        for (int step = 0; step < 8; ++step)
        {
            SCOPED_TRACE(testing::Message() << "road " << road << ", step " << step);
            const float plain = PlainPlanLane(marks, lane, halfWidth, lateralPerUnit, lookahead, slicesOn);
            const float planned =
                planner.PlanLane(marks, lane, halfWidth, lateralPerUnit, lookahead, slicesOn);
            ASSERT_EQ(planned, plain);
            moved += planned != lane;
            lane = planned;
            for (Mark& m : marks)
            {
                m.nearAhead -= 0.37f;
                m.farAhead -= 0.37f;
            }
        }
    }
    // The roads made the plans go somewhere, so the comparison was of real choices.
    EXPECT_GT(moved, 1000);
}
