/*
 * Evaluates a keyed curve by finding the segment that holds the time and blending its two keys
 * with slopes taken from their neighbours.
 */
#include "platform/math/Curve.h"

namespace sq
{
namespace
{
// At either end the key stands in for its missing neighbour, which gives a one-sided slope.
float Slope(const std::vector<Vector2>& k, size_t i)
{
    const size_t n = k.size();
    const size_t a = i == 0 ? 0 : i - 1;
    const size_t b = i + 1 < n ? i + 1 : n - 1;
    const float dt = k[b].x - k[a].x;
    return dt > 0.0f ? (k[b].y - k[a].y) / dt : 0.0f;
}
} // namespace

float Curve::Evaluate(float t) const
{
    if (keys.empty()) return 1.0f;
    // The negated comparison also sends a NaN time to the first value.
    if (!(t > keys.front().x)) return keys.front().y;
    if (!(t < keys.back().x)) return keys.back().y;
    size_t i = 0;
    while (i + 2 < keys.size() && t >= keys[i + 1].x)
        ++i;
    const Vector2& p0 = keys[i];
    const Vector2& p1 = keys[i + 1];
    const float dt = p1.x - p0.x;
    if (!(dt > 0.0f)) return p1.y;
    const float s = (t - p0.x) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // Slopes are per unit of time while s runs from 0 to 1, hence the factor dt.
    const float m0 = Slope(keys, i) * dt, m1 = Slope(keys, i + 1) * dt;
    return (2 * s3 - 3 * s2 + 1) * p0.y + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1.y + (s3 - s2) * m1;
}

bool Curve::Sorted() const
{
    for (size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i].x >= keys[i - 1].x)) return false;
    return true;
}
} // namespace sq
