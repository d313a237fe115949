#include "level/RoadCreator/CurvePath.h"

#include <algorithm>
#include <cmath>

using namespace sq;

namespace RoadCreator
{
namespace
{
inline Vector3 Bezier(const Vector3& p0, const Vector3& p1, const Vector3& p2, float t)
{
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}
} // namespace

Vector3 CurvePath::GetPointOnCurve(float t) const
{
    if (points.size() < 3) return points.empty() ? VEC3_ZERO : points[0];
    return Bezier(points[0], points[1], points[2], t);
}

Vector3 CurvePath::EvaluateCurveDerivative(float t) const
{
    if (points.size() < 3) return VEC3_ZERO;
    return 2.0f * (1.0f - t) * (points[1] - points[0]) + 2.0f * t * (points[2] - points[1]);
}

void CurvePath::CalculateEvenlySpacedPoints()
{
    if (points.size() < 3) return;
    const Vector3 p0 = points[0];
    const Vector3 p1 = points[1];
    const Vector3 p2 = points[2];

    evenlySpacedPoints.assign(1, p0);
    tangents.assign(1, Normalize(EvaluateCurveDerivative(0.0f)));
    previousPoints = p0;
    distanceSinceLastEvenPoint = 0.0f;

    // The sampling count deliberately uses the plain sum of the control points, not their mean:
    // it grows with their distance from the section origin, and the road's shape depends on it.
    const Vector3 sum = p0 + p1 + p2;
    const float estimate = Distance(p0, sum) + Distance(p2, sum);
    if (!(spacing > 0.0f)) return;
    const float ownLength = Distance(p0, p1) + Distance(p1, p2);
    const float lengthBound = MAX_DIVISIONS_PER_SPACING * (1.0f + ownLength / spacing);
    const int divisions =
        StepCount(std::min(std::ceil(estimate * resolution * 10.0f), lengthBound), MAX_DIVISIONS);

    // This walk is the costly part of building a road, almost all of it the square roots of its
    // steps. The points and the steps between them do not depend on the walk, so they are worked
    // out a block at a time in plain arrays, in the very operations and order of the one-step
    // form (the compiler turns those loops into vector code); the walk itself only adds, compares
    // and leaves the rare appends to EmitEvenPoints. Slot 0 of a block is the point before it.
    constexpr int BLOCK = 64;
    float x[BLOCK + 1], y[BLOCK + 1], z[BLOCK + 1], step[BLOCK + 1];
    const float steps = static_cast<float>(divisions);
    Vector3 previous = p0;
    float walked = 0.0f;
    for (int first = 1; first <= divisions; first += BLOCK)
    {
        x[0] = previous.x;
        y[0] = previous.y;
        z[0] = previous.z;
        // Always a whole block, so that the loops have a fixed length; points past the end are
        // never read.
        for (int k = 1; k <= BLOCK; ++k)
        {
            const float t = static_cast<float>(first + k - 1) / steps;
            const float u = 1.0f - t;
            const float a = u * u, b = 2.0f * u * t, c = t * t;
            // Each product on its own, as the vector operations of the one-step form have them, so
            // that no compiler fuses a product into the sum on machines that could.
            const float ax = a * p0.x, bx = b * p1.x, cx = c * p2.x;
            const float ay = a * p0.y, by = b * p1.y, cy = c * p2.y;
            const float az = a * p0.z, bz = b * p1.z, cz = c * p2.z;
            x[k] = ax + bx + cx;
            y[k] = ay + by + cy;
            z[k] = az + bz + cz;
        }
        for (int k = 1; k <= BLOCK; ++k)
        {
            const float dx = x[k] - x[k - 1], dy = y[k] - y[k - 1], dz = z[k] - z[k - 1];
            step[k] = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        const int count = std::min(BLOCK, divisions - first + 1);
        for (int k = 1; k <= count; ++k)
        {
            walked += step[k];
            if (walked >= spacing)
            {
                const float t = static_cast<float>(first + k - 1) / steps;
                walked = EmitEvenPoints({x[k], y[k], z[k]}, {x[k - 1], y[k - 1], z[k - 1]}, walked, t);
                if (evenlySpacedPoints.size() >= static_cast<size_t>(MAX_POINTS))
                {
                    previousPoints = {x[k - 1], y[k - 1], z[k - 1]};
                    distanceSinceLastEvenPoint = walked;
                    return;
                }
            }
        }
        previous = {x[count], y[count], z[count]};
    }
    previousPoints = previous;
    distanceSinceLastEvenPoint = walked;
}

float CurvePath::EmitEvenPoints(const Vector3& p, Vector3 previous, float walked, float t)
{
    while (walked >= spacing)
    {
        // A spacing too small to subtract, or an infinite distance, would never leave this loop.
        if (evenlySpacedPoints.size() >= static_cast<size_t>(MAX_POINTS)) break;
        const float overshoot = walked - spacing;
        const Vector3 q = p + Normalize(previous - p) * overshoot;
        evenlySpacedPoints.push_back(q);
        tangents.push_back(Normalize(EvaluateCurveDerivative(t + overshoot / spacing)));
        walked = overshoot;
        previous = q;
    }
    return walked;
}
} // namespace RoadCreator
