#pragma once
// A bot's planner: from the marks on the road ahead, the sideways offset to head for. The steering
// bot scores lanes by what is near; the planning bots search a whole path through slices of road
// ahead, within how far the blob can move sideways per unit of road. The working grids are kept
// between calls, so planning allocates only while they first grow.

#include "run/RoadAhead.h"

#include <cstdint>
#include <vector>

class LanePlanner
{
public:
    static constexpr float LANE_LIMIT = 2.6f;

    // The lane to head for on the best path through `marks`: slices of road ahead, each lane
    // reachable from the last within `lateralPerUnit` of sideways travel per unit of road. The
    // answer is where that path is `slicesOn` slices (units of road) on.
    float PlanLane(const std::vector<RoadMark>& marks, float lane, float halfWidth, float lateralPerUnit,
                   float lookahead, int slicesOn = 1);
    // The lane with the best nearness-weighted score within `lookahead`, for a blob of `blobHalf`.
    float ChooseLane(const std::vector<RoadMark>& marks, float currentLane, float blobHalf, float lookahead);

private:
    std::vector<float> m_worth;      // slices of lanes; a row counts only if m_rowPlan names this plan
    std::vector<uint32_t> m_rowPlan; // per slice, the plan that last wrote its row
    uint32_t m_plan = 0;
    std::vector<float> m_best;
    std::vector<float> m_next;
    std::vector<int32_t> m_choice;
    std::vector<float> m_scores;
};
