/*
 * Rotation, matrix, bounds and colour helpers on top of glm. Angles are in degrees at the
 * interface and converted to radians for glm. Euler and EulerAngles share one rotation order, so a
 * change to either needs the matching change in the other. TRS builds the matrices that
 * TransformPoint and TransformVector can apply.
 */
#include "platform/math/Math.h"

#include <algorithm>

namespace sq
{
Quaternion AngleAxis(float degrees, const Vector3& axis)
{
    Vector3 n = Normalize(axis);
    if (n == VEC3_ZERO) return QuatIdentity();
    return glm::angleAxis(degrees * DEG2RAD, n);
}

Quaternion Euler(float xDeg, float yDeg, float zDeg)
{
    // Applied z, then x, then y: q = qy * qx * qz.
    Quaternion qx = glm::angleAxis(xDeg * DEG2RAD, VEC3_RIGHT);
    Quaternion qy = glm::angleAxis(yDeg * DEG2RAD, VEC3_UP);
    Quaternion qz = glm::angleAxis(zDeg * DEG2RAD, VEC3_FORWARD);
    return qy * qx * qz;
}

static float Wrap360(float deg)
{
    // fmod keeps the sign, so -90 stays -90 and becomes 270 below.
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // A tiny negative such as -1e-9 plus 360 rounds to exactly 360, which must read as 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vector3 EulerAngles(const Quaternion& qIn)
{
    Quaternion q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]; R = Ry * Rx * Rz. Row 1, column 2 holds -sin(x).
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin gives NaN.
    sx = Clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Both atan2 calls rely on a factor cos(x) cancelling out. Beyond about 89.74 degrees it is
    // too near zero for that.
    if (std::fabs(sx) < 0.99999f)
    {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    }
    else
    {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(x * RAD2DEG), Wrap360(y * RAD2DEG), Wrap360(z * RAD2DEG)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up)
{
    Vector3 f = Normalize(forward);
    if (f == VEC3_ZERO) return QuatIdentity();
    Vector3 r = Normalize(Cross(up, f));
    if (r == VEC3_ZERO)
    {
        // Forward parallel to up: pick any perpendicular right axis.
        Vector3 alt = std::fabs(f.y) < 0.9f ? VEC3_UP : VEC3_FORWARD;
        r = Normalize(Cross(alt, f));
        if (r == VEC3_ZERO) r = VEC3_RIGHT;
    }
    // `up` is only a hint; this is the true up axis, already unit length because f and r are
    // perpendicular units.
    Vector3 u = Cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t)
{
    Quaternion b = bIn;
    float cosTheta = glm::dot(a, b);
    // q and -q are the same rotation, so flipping one takes the shorter way round.
    if (cosTheta < 0.0f)
    {
        b = -b;
        cosTheta = -cosTheta;
    }
    // Nearly equal rotations are blended linearly, since the division by sin(theta) below would
    // lose precision or hit zero.
    if (cosTheta > 0.9995f)
        return glm::normalize(Quaternion(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                         a.z + (b.z - a.z) * t));
    float theta = std::acos(cosTheta);
    float s = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return glm::normalize(
        Quaternion(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    return SlerpUnclamped(a, b, Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b)
{
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // The dot product is the cosine of half the angle, hence the doubling: 0.7071 gives 90
    // degrees. Angles under about 0.16 degrees read as 0.
    return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * RAD2DEG;
}

Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
{
    glm::mat3 r = glm::mat3_cast(rotation);
    Matrix4x4 m(1.0f);
    // Scaling the rotation's columns means a point is scaled first, then rotated, then moved.
    m[0] = Vector4(r[0] * scale.x, 0.0f);
    m[1] = Vector4(r[1] * scale.y, 0.0f);
    m[2] = Vector4(r[2] * scale.z, 0.0f);
    m[3] = Vector4(position, 1.0f);
    return m;
}

Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p)
{
    // w = 1 picks up the translation; the result's w is dropped without a divide, which suits
    // affine matrices only.
    return Vector3(m * Vector4(p, 1.0f));
}
Vector3 TransformVector(const Matrix4x4& m, const Vector3& v)
{
    // w = 0 leaves the translation out, while rotation and scale still apply.
    return Vector3(m * Vector4(v, 0.0f));
}

// Grows the existing box: with centre 0 and extent 1 on x, a point at 3 gives -1 to 3, so centre 1
// and extent 2.
void Bounds::Encapsulate(const Vector3& p)
{
    Vector3 mn = glm::min(Min(), p), mx = glm::max(Max(), p);
    center = (mn + mx) * 0.5f;
    extents = (mx - mn) * 0.5f;
}

Color Lerp(const Color& a, const Color& b, float f)
{
    return {Lerp(a.r, b.r, f), Lerp(a.g, b.g, f), Lerp(a.b, b.b, f), Lerp(a.a, b.a, f)};
}
} // namespace sq
