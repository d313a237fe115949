#include "run/LanePlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// The planner's grid: lanes across the road, slices along it.
constexpr float PLAN_LANE_STEP = 0.2f;
constexpr int PLAN_LANES = static_cast<int>(2.0f * LanePlanner::LANE_LIMIT / PLAN_LANE_STEP + 0.5f) + 1;
constexpr float PLAN_SLICE = 1.0f;

float PlanLaneAt(int i)
{
    return -LanePlanner::LANE_LIMIT + PLAN_LANE_STEP * static_cast<float>(i);
}

// A row of lanes is worked four at a time. The last group is filled out past the road's edge,
// and a row of values has room on both sides for the longest sideways reach; the room holds
// minus infinity, so what lies beyond the road never wins a comparison.
constexpr int GROUP = 4;
constexpr int ROW = (PLAN_LANES + GROUP - 1) / GROUP * GROUP;
constexpr int EDGE = ROW;
constexpr float OFF_ROAD = -std::numeric_limits<float>::infinity();

using Group = float __attribute__((vector_size(GROUP * sizeof(float))));
using Lanes = int32_t __attribute__((vector_size(GROUP * sizeof(int32_t))));

Group Load(const float* p)
{
    Group g;
    std::memcpy(&g, p, sizeof g);
    return g;
}

void Store(float* p, Group g)
{
    std::memcpy(p, &g, sizeof g);
}

Group Spread(float v)
{
    return Group{} + v;
}

// Lane by lane what std::max(a, b) gives: `a` unless `b` is greater.
Group Max(Group a, Group b)
{
    return a < b ? b : a;
}

// Whether a mark counts for a lane `d` from its centre line.
bool Touches(const RoadMark& m, float d, float reach)
{
    return m.centreOnly ? !(d > m.half) : !(d >= reach);
}
} // namespace

float LanePlanner::ChooseLane(const std::vector<RoadMark>& marks, float currentLane, float blobHalf,
                              float lookahead)
{
    constexpr int LANES = 27;
    m_scores.assign(LANES, 0.0f);
    auto laneAt = [](int i) { return -LANE_LIMIT + 2.0f * LANE_LIMIT * static_cast<float>(i) / (LANES - 1); };
    for (const RoadMark& m : marks)
    {
        const float ahead = 0.5f * (m.nearAhead + m.farAhead);
        if (ahead < -0.5f || ahead > lookahead) continue;
        const float nearness = 1.0f / (1.0f + std::max(ahead, 0.0f) / 6.0f);
        for (int i = 0; i < LANES; ++i)
            if (std::fabs(laneAt(i) - m.lateral) < m.half + blobHalf)
                m_scores[static_cast<size_t>(i)] += m.weight * nearness;
    }
    int best = LANES / 2;
    float bestScore = -1e30f;
    for (int i = 0; i < LANES; ++i)
    {
        // Staying put is worth a little, so equal lanes do not make the bot wander.
        const float score = m_scores[static_cast<size_t>(i)] - 0.05f * std::fabs(laneAt(i) - currentLane);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return laneAt(best);
}

float LanePlanner::PlanLane(const std::vector<RoadMark>& marks, float lane, float halfWidth,
                            float lateralPerUnit, float lookahead, int slicesOn)
{
    const int slices = std::max(3, static_cast<int>(lookahead / PLAN_SLICE));
    slicesOn = std::clamp(slicesOn, 1, slices);
    // A row is cleared when this plan first writes to it; a row it never writes to reads as zeros.
    if (m_worth.size() < static_cast<size_t>(slices * ROW))
    {
        m_worth.resize(static_cast<size_t>(slices * ROW));
        m_rowPlan.resize(static_cast<size_t>(slices), 0);
    }
    if (++m_plan == 0)
    {
        // After four billion plans the numbers come round: no row may look written by this one.
        std::fill(m_rowPlan.begin(), m_rowPlan.end(), 0);
        m_plan = 1;
    }
    int deepest = -1; // the furthest slice any mark is worth something in
    for (const RoadMark& m : marks)
    {
        if (m.farAhead < 0.0f || m.nearAhead > lookahead) continue;
        // Harm also claims a slice on each side: the blob crosses a slice while it moves sideways,
        // and a plan that leaves its dodge to the last slice is late by the time the keys act.
        const float pad = m.weight < 0.0f ? PLAN_SLICE : 0.0f;
        const int s0 = std::max(0, static_cast<int>(std::floor((m.nearAhead - pad) / PLAN_SLICE)));
        const int s1 = std::min(slices - 1, static_cast<int>(std::floor((m.farAhead + pad) / PLAN_SLICE)));
        if (s0 > s1) continue;
        // Harm is given a little room to spare; a prize must really be touched.
        const float margin = m.weight < 0.0f ? 0.05f : -0.1f;
        const float reach = m.half + halfWidth + margin;
        auto touches = [&](int l) { return Touches(m, std::fabs(PlanLaneAt(l) - m.lateral), reach); };
        // The lanes a mark touches are one run: the distance to its centre line falls, then rises.
        // It is found from the nearest lane outwards; a band that is not a number touches all.
        int lo = 0, hi = PLAN_LANES - 1;
        if (std::isfinite(m.lateral))
        {
            const float at = std::clamp((m.lateral + LANE_LIMIT) / PLAN_LANE_STEP, 0.0f,
                                        static_cast<float>(PLAN_LANES - 1));
            int nearest = static_cast<int>(std::lround(at));
            for (int l : {nearest - 1, nearest + 1})
                if (l >= 0 && l < PLAN_LANES &&
                    std::fabs(PlanLaneAt(l) - m.lateral) < std::fabs(PlanLaneAt(nearest) - m.lateral))
                    nearest = l;
            if (!touches(nearest)) continue;
            lo = hi = nearest;
            // From where the run's ends should be, a step or so to where they are.
            const float span = m.centreOnly ? m.half : reach;
            if (std::isfinite(span))
            {
                auto laneOf = [&](float x, int low, int high)
                {
                    return static_cast<int>(std::clamp((x + LANE_LIMIT) / PLAN_LANE_STEP,
                                                       static_cast<float>(low), static_cast<float>(high)));
                };
                lo = laneOf(m.lateral - span, 0, nearest);
                hi = laneOf(m.lateral + span, nearest, PLAN_LANES - 1);
                while (lo < nearest && !touches(lo))
                    ++lo;
                while (hi > nearest && !touches(hi))
                    --hi;
            }
            while (lo > 0 && touches(lo - 1))
                --lo;
            while (hi < PLAN_LANES - 1 && touches(hi + 1))
                ++hi;
        }
        else if (!touches(0))
            continue;
        deepest = std::max(deepest, s1);
        // Four lanes at a time, nothing added beside the run: no entry is ever minus zero (every
        // one starts at zero), so adding zero leaves it as it is.
        Group add[ROW / GROUP];
        const int g0 = lo / GROUP * GROUP, g1 = hi / GROUP * GROUP;
        for (int g = g0; g <= g1; g += GROUP)
        {
            const Lanes here = Lanes{0, 1, 2, 3} + g;
            add[g / GROUP] = ((here >= lo) & (here <= hi)) ? Spread(m.weight) : Spread(0.0f);
        }
        for (int s = s0; s <= s1; ++s)
        {
            float* row = m_worth.data() + static_cast<size_t>(s * ROW);
            if (m_rowPlan[static_cast<size_t>(s)] != m_plan)
            {
                m_rowPlan[static_cast<size_t>(s)] = m_plan;
                std::fill_n(row, ROW, 0.0f);
            }
            for (int g = g0; g <= g1; g += GROUP)
                Store(row + g, Load(row + g) + add[g / GROUP]);
        }
    }
    // Backward pass: the best worth from each slice and lane to the end of the view, moving at
    // most `reach` lanes per slice. Only the first `slicesOn` slices' choices are read, so the
    // others need just the best value. Beyond the deepest mark every lane is worth nothing; where
    // every lane of the slice beyond is worth the same, staying put is best (moving only costs).
    const int reach =
        std::min(PLAN_LANES - 1, std::max(1, static_cast<int>(lateralPerUnit * PLAN_SLICE / PLAN_LANE_STEP)));
    Group cost[PLAN_LANES];
    for (int d = 0; d <= reach; ++d)
        // Moving costs a little, so the bot keeps its lane when nothing is at stake.
        cost[d] = Spread(0.02f * static_cast<float>(d));
    m_best.assign(static_cast<size_t>(EDGE + ROW + EDGE), OFF_ROAD);
    m_next.assign(m_best.size(), OFF_ROAD);
    std::fill_n(m_best.begin() + EDGE, PLAN_LANES, 0.0f);
    m_choice.resize(static_cast<size_t>(slices * ROW)); // all slices, so a longer reach never regrows it
    bool uniform = true;                                // every lane of m_best is worth the same
    int l =
        std::clamp(static_cast<int>(std::lround((lane + LANE_LIMIT) / PLAN_LANE_STEP)), 0, PLAN_LANES - 1);
    // With one slice on, only the blob's own lane's choice in the first slice is read, and nothing
    // reads the first slice's values: its one group of lanes is enough.
    const int firstGroup = slicesOn == 1 ? l / GROUP * GROUP : 0;
    const int endGroup = slicesOn == 1 ? firstGroup + GROUP : ROW;
    for (int s = std::max(deepest, slicesOn - 1); s >= 0; --s)
    {
        const float* best = m_best.data() + EDGE;
        static constexpr float NOTHING[ROW] = {};
        const float* worth = m_rowPlan[static_cast<size_t>(s)] == m_plan
                                 ? m_worth.data() + static_cast<size_t>(s * ROW)
                                 : NOTHING;
        float* next = m_next.data() + EDGE;
        if (s < slicesOn)
        {
            // Lane by lane the nearer lanes first, left to right: a later lane wins only when it is
            // worth strictly more, so of equal paths the leftmost is kept.
            for (int g = s == 0 ? firstGroup : 0; g < (s == 0 ? endGroup : ROW); g += GROUP)
            {
                const Lanes here = Lanes{0, 1, 2, 3} + g;
                Group bestNext = Spread(-1e30f);
                Lanes bestLane = here;
                for (int k = -reach; k <= reach; ++k)
                {
                    const Group v = Load(best + g + k) - cost[std::abs(k)];
                    const Lanes better = v > bestNext;
                    bestNext = better ? v : bestNext;
                    bestLane = better ? here + k : bestLane;
                }
                Store(next + g, Load(worth + g) + bestNext);
                std::memcpy(m_choice.data() + static_cast<size_t>(s * ROW + g), &bestLane, sizeof bestLane);
            }
        }
        else if (uniform)
            for (int g = 0; g < ROW; g += GROUP)
                Store(next + g, Load(worth + g) + Max(Spread(-1e30f), Load(best + g)));
        else
        {
            // The largest of the lanes within reach, less the cost of getting there.
            for (int g = 0; g < ROW; g += GROUP)
            {
                Group acc = Max(Spread(-1e30f), Load(best + g) - cost[0]);
                for (int d = 1; d <= reach; ++d)
                    acc = Max(Max(acc, Load(best + g + d) - cost[d]), Load(best + g - d) - cost[d]);
                Store(next + g, Load(worth + g) + acc);
            }
        }
        std::fill(next + PLAN_LANES, next + ROW, OFF_ROAD);
        m_best.swap(m_next);
        const float* row = m_best.data() + EDGE;
        uniform = std::all_of(row, row + PLAN_LANES, [&](float v) { return v == row[0]; });
    }
    // Head for where the best path is `slicesOn` slices on; further would cut the corners it goes
    // round.
    for (int s = 0; s < slicesOn; ++s)
        l = m_choice[static_cast<size_t>(s * ROW + l)];
    return PlanLaneAt(l);
}
