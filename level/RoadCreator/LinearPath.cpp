/*
 * Samples a straight segment into equal steps, repeating one direction as the tangent of each
 * point.
 */
#include "level/RoadCreator/LinearPath.h"

#include <cmath>

using namespace sq;

namespace RoadCreator
{
Vector3 LinearPath::GetPointAtTime(float t) const
{
    if (points.size() < 2) return points.empty() ? VEC3_ZERO : points[0];
    return points[0] + (points[1] - points[0]) * t;
}

void LinearPath::CalculateEvenlySpacedPoints()
{
    if (points.size() < 2) return;
    const Vector3 p0 = points[0];
    const Vector3 p1 = points[1];
    const Vector3 direction = Normalize(p1 - p0);

    // Rounded up so that, below the cap, no step exceeds the spacing: 1.2 units at 0.5 make 3
    // steps of 0.4. Coinciding ends make 0 steps, which leaves the start point alone and skips the
    // division by k.
    const int k = StepCount(std::ceil(Distance(p1, p0) / spacing), MAX_POINTS - 1);
    evenlySpacedPoints.assign(1, p0);
    tangents.assign(1, direction);
    evenlySpacedPoints.reserve(static_cast<size_t>(k) + 1);
    tangents.reserve(static_cast<size_t>(k) + 1);
    for (int j = 1; j <= k; ++j)
    {
        evenlySpacedPoints.push_back(Lerp(p0, p1, Clamp01(static_cast<float>(j) / static_cast<float>(k))));
        tangents.push_back(direction);
    }
}
} // namespace RoadCreator
