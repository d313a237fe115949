/*
 * Turns control points into a polyline, the polyline into a slab mesh, and a fraction of the road
 * into a position or an orientation. Straight runs and turns are appended in alternation, each
 * picking up from the last point and direction of the one before. The polyline pass clears the
 * normals and the mesh pass fills them again, so the mesh has to follow each new polyline; until
 * then the direction samplers fall back to a plain up vector.
 */
#include "level/RoadCreator/RoadGeometry.h"

#include "level/RoadCreator/CurvePath.h"
#include "level/RoadCreator/LinearPath.h"

#include <cmath>

using namespace sq;

namespace RoadCreator
{
void RoadGeometry::Append(std::unique_ptr<Path> path)
{
    evenlySpacedPoints.insert(evenlySpacedPoints.end(), path->EvenlyPoints().begin(),
                              path->EvenlyPoints().end());
    tangents.insert(tangents.end(), path->Tangents().begin(), path->Tangents().end());
    paths.push_back(std::move(path));
    UpdateCurrentDirection();
}

void RoadGeometry::UpdateCurrentDirection()
{
    const size_t count = evenlySpacedPoints.size();
    if (count >= 2)
        currentDirection = Normalize(evenlySpacedPoints[count - 1] - evenlySpacedPoints[count - 2]);
}

void RoadGeometry::CalculateEvenlySpacedPoints()
{
    const size_t n = points.size();
    // A refused point list leaves the previous polyline and length as they were.
    if (n < 2 || n > MAX_CONTROL_POINTS) return;

    evenlySpacedPoints.clear();
    tangents.clear();
    normals.clear();
    const float c = turnCurvePercent >= 0.0f ? Clamp01(turnCurvePercent) : 0.0f; // NaN counts as 0

    // With c = 0.2, a spacing of 0.5 and points (0, 0, 0), (0, 0, 10), (10, 0, 10), the first run
    // ends at z = 8, the turn starts at z = 8.5, is pulled toward (0, 0, 10) and aims for (2, 0,
    // 10), and the last run goes on to (10, 0, 10).
    for (size_t i = 0; i + 1 < n; ++i)
    {
        startPoint = i == 0;
        endPoint = i == n - 2;
        rightPoint = Lerp(points[i], points[i + 1], c);

        // Each new sub-path starts one spacing past the last point, so the 0.5 rhythm carries on
        // across the joint.
        if (!startPoint)
        {
            // There is a last point to read here, because the first run emits at least its start.
            leftPoint = evenlySpacedPoints.back() + currentDirection * SPACING;
            auto turn = std::make_unique<CurvePath>();
            turn->Create({leftPoint, points[i], rightPoint}, SPACING, RESOLUTION);
            Append(std::move(turn));
        }

        const Vector3 runStart =
            startPoint ? points[i] : evenlySpacedPoints.back() + currentDirection * SPACING;
        const Vector3 runEnd = endPoint ? points[i + 1] : Lerp(points[i + 1], points[i], c);
        auto run = std::make_unique<LinearPath>();
        run->Create({runStart, runEnd}, SPACING, RESOLUTION);
        Append(std::move(run));
    }

    // One spacing per point, not per gap: 17 points 0.5 apart count as 8.5 although they span 8.
    length = static_cast<float>(evenlySpacedPoints.size()) * SPACING;
}

Mesh RoadGeometry::CreateRoadMesh()
{
    Mesh mesh;
    mesh.SetSubMeshCount(3);
    normals.clear();
    const size_t n = evenlySpacedPoints.size();
    if (n == 0) return mesh;

    // Each point owns a ring of 8: upper left, upper right, lower left, lower right, then the same
    // four again so that the side faces can have their own normals. The last 4 vertices are the
    // start cap.
    const size_t vertexCount = 8 * n + 4;
    std::vector<Vector3> v(vertexCount, VEC3_ZERO);
    std::vector<Vector2> uv(vertexCount, Vector2(0.0f));
    std::vector<Vector3> nrm(vertexCount, VEC3_ZERO);
    std::vector<uint32_t> top(6 * n, 0);
    // The loop fills 12 * (n - 1) of these; the 6 left over stay 0 and, like the whole third list,
    // form triangles of no area.
    std::vector<uint32_t> sides(12 * n - 6, 0);
    std::vector<uint32_t> third(6, 0);
    normals.reserve(n);

    // Offsets from the ring's first vertex; 8 and above reach into the next ring.
    static constexpr uint32_t TOP_PATTERN[6] = {0, 8, 1, 1, 8, 9};
    static constexpr uint32_t SIDE_PATTERN[12] = {4, 6, 14, 12, 4, 14, 5, 15, 7, 13, 15, 5};
    const auto wrap = [vertexCount](size_t index) { return static_cast<uint32_t>(index % vertexCount); };

    const float h = thickness;
    const std::vector<Vector3>& p = evenlySpacedPoints;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t b = 8 * i;
        Vector3 f = VEC3_ZERO;
        // Summing the steps on both sides turns the cross-section about halfway into a bend; the
        // two end points have one step only.
        if (i < n - 1) f += p[i + 1] - p[i];
        if (i > 0) f += p[i] - p[i - 1];
        f = Normalize(f);
        // With left-handed axes f x up points to the left of the direction of travel.
        const Vector3 s = Normalize(Cross(f, VEC3_UP));
        const Vector3 u = -Normalize(Cross(f, s));
        normals.push_back(u);

        v[b] = p[i] + HALF_WIDTH * s;
        v[b + 1] = p[i] - HALF_WIDTH * s;
        v[b + 2] = v[b] - h * u;
        v[b + 3] = v[b + 1] - h * u;
        for (size_t k = 0; k < 4; ++k)
            v[b + 4 + k] = v[b + k];

        const float along = static_cast<float>(i) / static_cast<float>(n);
        uv[b] = Vector2(0.0f, along);
        uv[b + 1] = Vector2(1.0f, along);

        nrm[b] = nrm[b + 1] = u;
        nrm[b + 2] = nrm[b + 3] = -u;
        nrm[b + 4] = nrm[b + 6] = s;
        nrm[b + 5] = nrm[b + 7] = -s;

        if (i < n - 1)
        {
            for (size_t k = 0; k < 6; ++k)
                top[6 * i + k] = wrap(b + TOP_PATTERN[k]);
            for (size_t k = 0; k < 12; ++k)
                sides[12 * i + k] = wrap(b + SIDE_PATTERN[k]);
        }
    }

    // Start cap: closes the slab's back end. Its vertex normals point along the road.
    const size_t c = 8 * n;
    for (size_t k = 0; k < 4; ++k)
        v[c + k] = v[k];
    const Vector3 capNormal = Normalize(v[8] - v[0]);
    for (size_t k = 0; k < 4; ++k)
        nrm[c + k] = capNormal;
    const uint32_t cap[6] = {wrap(c), wrap(c + 1), wrap(c + 2), wrap(c + 1), wrap(c + 3), wrap(c + 2)};
    for (size_t k = 0; k < 6; ++k)
        top[6 * n - 6 + k] = cap[k];

    mesh.vertices = std::move(v);
    mesh.uv = std::move(uv);
    mesh.normals = std::move(nrm);
    mesh.SetTriangles(std::move(top), 0);
    mesh.SetTriangles(std::move(sides), 1);
    mesh.SetTriangles(std::move(third), 2);
    // These figures repeat the layout above, 8 vertices and 6, 12 and 0 indices per point, and
    // must change with it.
    mesh.rows = {static_cast<int>(n), 8, {6, 12, 0}};
    mesh.RecalculateBounds();
    return mesh;
}

Vector3 RoadGeometry::LocalPointAtTime(float t)
{
    const size_t n = evenlySpacedPoints.size();
    if (n == 0) return VEC3_ZERO;
    t = t >= 0.0f ? Clamp01(t) : 0.0f; // NaN samples the start
    if (t == 1.0f || n == 1) return evenlySpacedPoints.back();

    // With 5 points, t = 0.6 gives a segment of 0.25, index 2 and percent 0.4, so 40 percent of
    // the way from point 2 to point 3.
    segmentLength = 1.0f / static_cast<float>(n - 1);
    indexAtTime = static_cast<int>(std::floor(t / segmentLength));
    // Just below t = 1 the quotient can round up to the last index; the clamped percent below
    // then still lands on the last point.
    if (indexAtTime > static_cast<int>(n) - 2) indexAtTime = static_cast<int>(n) - 2;
    percentBetweenIndices = (t - segmentLength * static_cast<float>(indexAtTime)) / segmentLength;
    return Lerp(evenlySpacedPoints[indexAtTime], evenlySpacedPoints[indexAtTime + 1],
                Clamp01(percentBetweenIndices));
}

RoadFrame RoadGeometry::LocalDirectionAtTime(float t)
{
    const size_t m = tangents.size();
    if (m == 0) return {};
    const auto upAt = [this](size_t k) { return k < normals.size() ? normals[k] : VEC3_UP; };
    if (m == 1) return {tangents[0], upAt(0)};
    t = t >= 0.0f ? Clamp01(t) : 0.0f;

    // Divides by m, not m - 1, and rounds up, so the direction runs ahead of the position: with 10
    // points, t = 0.25 blends tangents 3 and 4 halfway, while the position lies a quarter of the
    // way from point 2 to point 3.
    segmentLength = 1.0f / static_cast<float>(m);
    indexAtTime = static_cast<int>(std::ceil(t / segmentLength));
    if (indexAtTime > static_cast<int>(m) - 2) indexAtTime = static_cast<int>(m) - 2;
    // Measured from the point before the index: at t = 0 the percent is 1, so the frame is already
    // the second point's.
    percentBetweenIndices = (t - segmentLength * static_cast<float>(indexAtTime - 1)) / segmentLength;
    const size_t k = static_cast<size_t>(indexAtTime);
    const float f = Clamp01(percentBetweenIndices);
    return {Lerp(tangents[k], tangents[k + 1], f), Lerp(upAt(k), upAt(k + 1), f)};
}

Quaternion RoadGeometry::LocalRotationAtTime(float t)
{
    const RoadFrame frame = LocalDirectionAtTime(t);
    return LookRotation(frame.forward, frame.up);
}

Quaternion RoadGeometry::DirectionAtTime(float t, const Quaternion& worldRotation)
{
    const RoadFrame frame = LocalDirectionAtTime(t);
    return LookRotation(Rotate(worldRotation, frame.forward), Rotate(worldRotation, frame.up));
}

Vector3 RoadGeometry::LocalEndPoint() const
{
    return points.empty() ? VEC3_ZERO : points.back();
}

Vector3 RoadGeometry::OutDirection(const Quaternion& worldRotation) const
{
    const size_t n = points.size();
    if (n < 2) return VEC3_FORWARD;
    // Taken from the last control segment rather than the tangents, so it does not depend on the
    // road having been built.
    return Normalize(Rotate(worldRotation, points[n - 1] - points[n - 2]));
}
} // namespace RoadCreator
