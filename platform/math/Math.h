#pragma once
// Engine math: y-up, left-handed (x right, z forward), 32-bit floats. GLM underneath.
// Quaternion rotation of vectors matches the engine convention: +angle about y turns +z toward +x.

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sq
{
using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

constexpr float EPSILON_NORMALIZE = 0.00001f;

// a + b held to the int32 range: gem and key counts and the level stop at their largest value
// instead of wrapping to a negative one (a restored or hand-edited record can start near it).
constexpr int32_t SaturatingAdd(int32_t a, int64_t b)
{
    const int64_t sum = int64_t(a) + (b > INT32_MAX   ? int64_t(INT32_MAX)
                                      : b < INT32_MIN ? int64_t(INT32_MIN)
                                                      : b);
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
}
constexpr float DEG2RAD = 0.017453292519943295f;
constexpr float RAD2DEG = 57.29577951308232f;

inline constexpr Vector3 VEC3_ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 VEC3_ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 VEC3_UP{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 VEC3_FORWARD{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 VEC3_RIGHT{1.0f, 0.0f, 0.0f};

inline Quaternion QuatIdentity()
{
    return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

inline float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
inline float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}
inline float LerpClamped(float a, float b, float f)
{
    return a + (b - a) * Clamp01(f);
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float f)
{
    return a + (b - a) * f;
}
inline float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
inline float Distance(const Vector3& a, const Vector3& b)
{
    return Length(a - b);
}
inline float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A vector shorter than EPSILON_NORMALIZE normalises to zero instead of blowing up.
inline Vector3 Normalize(const Vector3& v)
{
    float len = Length(v);
    return len > EPSILON_NORMALIZE ? v / len : VEC3_ZERO;
}

inline Vector3 Rotate(const Quaternion& q, const Vector3& v)
{
    return q * v;
}
inline Quaternion Inverse(const Quaternion& q)
{
    return glm::inverse(q);
}
inline Quaternion Normalize(const Quaternion& q)
{
    return glm::normalize(q);
}

Quaternion AngleAxis(float degrees, const Vector3& axis);
// Euler angles in degrees, applied z first, then x, then y.
Quaternion Euler(float xDeg, float yDeg, float zDeg);
inline Quaternion Euler(const Vector3& deg)
{
    return Euler(deg.x, deg.y, deg.z);
}
// Inverse of Euler: angles in [0, 360).
Vector3 EulerAngles(const Quaternion& q);
// Rotation whose z axis is forward and whose y axis is as close to up as possible.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = VEC3_UP);
// Spherical interpolation along the shortest arc, t clamped to [0, 1].
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
float Angle(const Quaternion& a, const Quaternion& b);

Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p);
Vector3 TransformVector(const Matrix4x4& m, const Vector3& v);

struct Bounds
{
    Vector3 center{0.0f};
    Vector3 extents{0.0f};
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    bool Intersects(const Bounds& o) const
    {
        Vector3 a0 = Min(), a1 = Max(), b0 = o.Min(), b1 = o.Max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
    void Encapsulate(const Vector3& p);
};

// A colour with alpha, components 0..1.
struct Color
{
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    bool operator==(const Color&) const = default;
};
Color Lerp(const Color& a, const Color& b, float f);
} // namespace sq
