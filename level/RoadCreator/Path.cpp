/*
 * Stores a sub-path's inputs before sampling it, and turns float step counts into bounded
 * integers.
 */
#include "level/RoadCreator/Path.h"

#include <cmath>

using namespace sq;

namespace RoadCreator
{
void Path::Create(std::vector<Vector3> controlPoints, float pointSpacing, float samplingResolution)
{
    points = std::move(controlPoints);
    spacing = pointSpacing;
    resolution = samplingResolution;
    CalculateEvenlySpacedPoints();
}

int Path::StepCount(float steps, int cap)
{
    // Tested before the cast, which is undefined for NaN or values outside int; infinity gives 0,
    // not the cap.
    if (!std::isfinite(steps) || steps <= 0.0f) return 0;
    if (steps >= static_cast<float>(cap)) return cap;
    return static_cast<int>(steps);
}
} // namespace RoadCreator
