#pragma once
// A straight sub-path from points[0] to points[1], both ends included, in equal steps of at most
// `spacing`.

#include "level/RoadCreator/Path.h"

namespace RoadCreator
{
class LinearPath : public Path
{
public:
    // Unclamped: t outside [0, 1] extends the line.
    sq::Vector3 GetPointAtTime(float t) const override;

protected:
    void CalculateEvenlySpacedPoints() override;
};
} // namespace RoadCreator
