#pragma once
// A curve over time: keys (time, value) joined by cubic Hermite pieces whose tangents follow the
// neighbouring keys, so a few keys make a smooth bump. Before the first key and after the last the
// curve holds the end value; no keys at all reads as the constant 1, the flight curves' default.

#include "platform/math/Math.h"

#include <vector>

namespace sq
{
struct Curve
{
    std::vector<Vector2> keys{{0.0f, 1.0f}}; // (time, value), sorted by time

    float Evaluate(float t) const;
    // Keys with times in order; false for keys that go back in time.
    bool Sorted() const;
};
} // namespace sq
