#pragma once
// The lane planner's search written the plain way, for the planner's tests and benchmark to hold it
// against.

#include "run/LanePlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Every lane of every slice against every lane within reach. The planner must choose exactly as
// this does, to the last bit: the bots' runs are compared byte for byte from build to build.
inline float PlainPlanLane(const std::vector<RoadMark>& marks, float lane, float halfWidth,
                           float lateralPerUnit, float lookahead, int slicesOn)
{
    constexpr float STEP = 0.2f, LIMIT = LanePlanner::LANE_LIMIT;
    constexpr int LANES = 27;
    auto at = [](int i) { return -LIMIT + STEP * static_cast<float>(i); };
    const int slices = std::max(3, static_cast<int>(lookahead));
    slicesOn = std::clamp(slicesOn, 1, slices);
    std::vector<float> worth(static_cast<size_t>(slices * LANES), 0.0f);
    for (const RoadMark& m : marks)
    {
        if (m.farAhead < 0.0f || m.nearAhead > lookahead) continue;
        const float pad = m.weight < 0.0f ? 1.0f : 0.0f;
        const int s0 = std::max(0, static_cast<int>(std::floor(m.nearAhead - pad)));
        const int s1 = std::min(slices - 1, static_cast<int>(std::floor(m.farAhead + pad)));
        const float margin = m.weight < 0.0f ? 0.05f : -0.1f;
        for (int l = 0; l < LANES; ++l)
        {
            const float d = std::fabs(at(l) - m.lateral);
            if (m.centreOnly ? d > m.half : d >= m.half + halfWidth + margin) continue;
            for (int s = s0; s <= s1; ++s)
                worth[static_cast<size_t>(s * LANES + l)] += m.weight;
        }
    }
    const int reach = std::max(1, static_cast<int>(lateralPerUnit / STEP));
    std::vector<float> best(LANES, 0.0f), next(LANES);
    std::vector<int> choice(static_cast<size_t>(slices * LANES));
    for (int s = slices - 1; s >= 0; --s)
    {
        for (int l = 0; l < LANES; ++l)
        {
            float bestNext = -1e30f;
            int bestLane = l;
            for (int n = std::max(0, l - reach); n <= std::min(LANES - 1, l + reach); ++n)
            {
                const float v = best[static_cast<size_t>(n)] - 0.02f * static_cast<float>(std::abs(n - l));
                if (v > bestNext)
                {
                    bestNext = v;
                    bestLane = n;
                }
            }
            next[static_cast<size_t>(l)] = worth[static_cast<size_t>(s * LANES + l)] + bestNext;
            choice[static_cast<size_t>(s * LANES + l)] = bestLane;
        }
        best.swap(next);
    }
    int l = std::clamp(static_cast<int>(std::lround((lane + LIMIT) / STEP)), 0, LANES - 1);
    for (int s = 0; s < slicesOn; ++s)
        l = choice[static_cast<size_t>(s * LANES + l)];
    return at(l);
}
