#pragma once
// One sub-path of a road section: a few control points turned into a polyline of points about
// `spacing` apart, with the forward direction at each of them.

#include "platform/math/Math.h"

#include <vector>

namespace RoadCreator
{
class Path
{
public:
    // Bounds the output of one sub-path, so absurd control points or spacings cannot exhaust
    // memory or loop for ever; a real section has a few hundred points.
    static constexpr int MAX_POINTS = 1 << 20;

    float spacing = 0.2f;
    float resolution = 1.0f;
    std::vector<sq::Vector3> points{sq::Vector3(0.0f), sq::Vector3(0.0f)};

    const std::vector<sq::Vector3>& EvenlyPoints() const { return evenlySpacedPoints; }
    const std::vector<sq::Vector3>& Tangents() const { return tangents; }

    // Point of the sub-path's own curve at parameter t, independent of the even spacing.
    virtual sq::Vector3 GetPointAtTime(float t) const = 0;

protected:
    // Called by Create once the control points are stored; fills the polyline and its tangents.
    virtual void CalculateEvenlySpacedPoints() = 0;

public:
    // Called once by the road section that owns the sub-path.
    virtual void Create(std::vector<sq::Vector3> controlPoints, float pointSpacing, float samplingResolution);

    virtual ~Path() = default;

protected:
    // Number of steps for a step count computed in floats: 0 for a count that is not a positive
    // finite number, never more than `cap`.
    static int StepCount(float steps, int cap);

    std::vector<sq::Vector3> evenlySpacedPoints;
    std::vector<sq::Vector3> tangents;
};
} // namespace RoadCreator
