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

    // This walk is the costly part of building a road, so it runs on locals and leaves the rare
    // appends to EmitEvenPoints; the working fields get their final values afterwards.
    Vector3 previous = p0;
    float walked = 0.0f;
    for (int j = 1; j <= divisions; ++j)
    {
        const float t = static_cast<float>(j) / static_cast<float>(divisions);
        const Vector3 p = Bezier(p0, p1, p2, t);
        walked += Distance(p, previous);
        if (walked >= spacing)
        {
            walked = EmitEvenPoints(p, previous, walked, t);
            if (evenlySpacedPoints.size() >= static_cast<size_t>(MAX_POINTS)) break;
        }
        previous = p;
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
