#include "run/LanePlanner.h"

#include <algorithm>
#include <cmath>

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
    m_worth.assign(static_cast<size_t>(slices * PLAN_LANES), 0.0f);
    for (const RoadMark& m : marks)
    {
        if (m.farAhead < 0.0f || m.nearAhead > lookahead) continue;
        // Harm also claims a slice on each side: the blob crosses a slice while it moves sideways,
        // and a plan that leaves its dodge to the last slice is late by the time the keys act.
        const float pad = m.weight < 0.0f ? PLAN_SLICE : 0.0f;
        const int s0 = std::max(0, static_cast<int>(std::floor((m.nearAhead - pad) / PLAN_SLICE)));
        const int s1 = std::min(slices - 1, static_cast<int>(std::floor((m.farAhead + pad) / PLAN_SLICE)));
        // Harm is given a little room to spare; a prize must really be touched.
        const float margin = m.weight < 0.0f ? 0.05f : -0.1f;
        for (int l = 0; l < PLAN_LANES; ++l)
        {
            const float d = std::fabs(PlanLaneAt(l) - m.lateral);
            if (m.centreOnly ? d > m.half : d >= m.half + halfWidth + margin) continue;
            for (int s = s0; s <= s1; ++s)
                m_worth[static_cast<size_t>(s * PLAN_LANES + l)] += m.weight;
        }
    }
    // Backward pass: the best worth from each slice and lane to the end of the view, moving at
    // most `reach` lanes per slice. Only the first `slicesOn` slices' choices are read, so the
    // others need just the best value; and where every lane of the slice beyond is worth the same, staying
    // put is best (moving only costs), so that slice needs no search at all.
    const int reach = std::max(1, static_cast<int>(lateralPerUnit * PLAN_SLICE / PLAN_LANE_STEP));
    m_penalty.resize(static_cast<size_t>(PLAN_LANES));
    for (int d = 0; d < PLAN_LANES; ++d)
        // Moving costs a little, so the bot keeps its lane when nothing is at stake.
        m_penalty[static_cast<size_t>(d)] = 0.02f * static_cast<float>(d);
    m_best.assign(static_cast<size_t>(PLAN_LANES), 0.0f);
    m_next.resize(static_cast<size_t>(PLAN_LANES));
    m_choice.resize(
        static_cast<size_t>(slices * PLAN_LANES)); // all slices, so a longer reach never regrows it
    m_reachable.resize(static_cast<size_t>(PLAN_LANES));
    bool uniform = true; // every entry of m_best is equal
    for (int s = slices - 1; s >= 0; --s)
    {
        const float* best = m_best.data();
        const float* penalty = m_penalty.data();
        const float* worth = m_worth.data() + static_cast<size_t>(s * PLAN_LANES);
        float* next = m_next.data();
        if (s < slicesOn)
            for (int l = 0; l < PLAN_LANES; ++l)
            {
                float bestNext = -1e30f;
                int bestLane = l;
                const int lo = std::max(0, l - reach), hi = std::min(PLAN_LANES - 1, l + reach);
                for (int n = lo; n <= hi; ++n)
                {
                    const float v = best[n] - penalty[std::abs(n - l)];
                    if (v > bestNext)
                    {
                        bestNext = v;
                        bestLane = n;
                    }
                }
                next[l] = worth[l] + bestNext;
                m_choice[static_cast<size_t>(s * PLAN_LANES + l)] = bestLane;
            }
        else if (uniform)
            for (int l = 0; l < PLAN_LANES; ++l)
                next[l] = worth[l] + std::max(-1e30f, best[l]);
        else
        {
            // The same maximum, taken one sideways step at a time across all lanes.
            float* acc = m_reachable.data();
            for (int l = 0; l < PLAN_LANES; ++l)
                acc[l] = std::max(-1e30f, best[l] - penalty[0]);
            for (int d = 1; d <= reach && d < PLAN_LANES; ++d)
            {
                const float cost = penalty[d];
                for (int l = 0; l + d < PLAN_LANES; ++l)
                    acc[l] = std::max(acc[l], best[l + d] - cost);
                for (int l = d; l < PLAN_LANES; ++l)
                    acc[l] = std::max(acc[l], best[l - d] - cost);
            }
            for (int l = 0; l < PLAN_LANES; ++l)
                next[l] = worth[l] + acc[l];
        }
        m_best.swap(m_next);
        uniform = std::all_of(m_best.begin(), m_best.end(), [&](float v) { return v == m_best.front(); });
    }
    int l =
        std::clamp(static_cast<int>(std::lround((lane + LANE_LIMIT) / PLAN_LANE_STEP)), 0, PLAN_LANES - 1);
    // Head for where the best path is `slicesOn` slices on; further would cut the corners it goes
    // round.
    for (int s = 0; s < slicesOn; ++s)
        l = m_choice[static_cast<size_t>(s * PLAN_LANES + l)];
    return PlanLaneAt(l);
}
