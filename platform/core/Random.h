#pragma once
// The seedable random source of the engine, one per world. `--seed` makes a headless run
// reproducible.

#include "platform/math/Math.h"

#include <cstdint>
#include <random>

namespace sq
{
class Random
{
public:
    static void InitState(uint64_t seed);
    static uint64_t Seed();
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    static int RangeInclusive(int minInclusive, int maxInclusive);
    // Float in [min, max].
    static float Range(float min, float max);
    static float Value(); // [0, 1]
    static Vector2 InsideUnitCircle();
    static Vector3 InsideUnitSphere();
    static Quaternion Rotation();

private:
    static std::mt19937_64& Engine();
};
} // namespace sq
