#pragma once
// An axis-aligned rectangle: position of the lower-left corner and size. Screen rectangles are in
// pixels with the origin at the bottom left and y up, as the input reports the pointer.

#include "platform/math/Math.h"

namespace sq
{
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool HasArea() const { return width > 0.0f && height > 0.0f; }
    // Lower and left edges inside, upper and right edges outside, so neighbours never share a point.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};
} // namespace sq
