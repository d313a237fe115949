#pragma once
// A turn: a quadratic Bezier curve through points[0..2] walked in small steps, dropping a point
// each time the walked distance reaches `spacing`. The end point itself is not emitted.

#include "level/RoadCreator/Path.h"

namespace RoadCreator
{
class CurvePath : public Path
{
public:
    // Bounds the walk of one turn; past 2^24 steps j / divisions no longer resolves in floats.
    static constexpr int MAX_DIVISIONS = 1 << 24;
    // The walk's step count grows with the turn's distance from the section origin; this bound
    // ties it to the turn's own length instead, so a road costs time in proportion to its points
    // and length however far out they lie. Authored turns take at most about half of it, and
    // under the bound the walk is exactly what it was.
    static constexpr float MAX_DIVISIONS_PER_SPACING = 8192.0f;

    sq::Vector3 GetPointAtTime(float t) const override { return GetPointOnCurve(t); }

    sq::Vector3 GetPointOnCurve(float t) const;
    sq::Vector3 EvaluateCurveDerivative(float t) const;

protected:
    void CalculateEvenlySpacedPoints() override;

private:
    // Appends the points due after the walk reached p, stepping back toward `previous`; returns
    // the distance walked past the last of them.
    [[gnu::noinline]] float EmitEvenPoints(const sq::Vector3& p, sq::Vector3 previous, float walked, float t);

    sq::Vector3 previousPoints{0.0f};
    float distanceSinceLastEvenPoint = 0.0f;
};
} // namespace RoadCreator
