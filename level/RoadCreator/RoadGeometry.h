#pragma once
// The geometry of a road section, in the section's local space: the dense polyline built from the
// authored control points (straight runs joined by a quadratic turn at every inner point), the
// solid road slab along it, and constant-time sampling by normalised time t in [0, 1].
// The road section component owns one of these and converts results through its transform.

#include "level/RoadCreator/Path.h"
#include "platform/math/Math.h"
#include "platform/render/Mesh.h"

#include <memory>
#include <vector>

namespace RoadCreator
{
// Forward and road-up direction at a point of the road, not necessarily unit length.
struct RoadFrame
{
    sq::Vector3 forward{0.0f};
    sq::Vector3 up{0.0f};
};

class RoadGeometry
{
public:
    static constexpr float SPACING = 0.5f;
    static constexpr float RESOLUTION = 10.0f;
    // Half the road's width; the same number every track section reports as its width.
    static constexpr float HALF_WIDTH = 3.0f;
    // Control points of one section: a real one has a handful; more builds nothing.
    static constexpr size_t MAX_CONTROL_POINTS = 1000;

    // Authored input.
    std::vector<sq::Vector3> points; // section-local control points; at least two to build anything
    float turnCurvePercent = 0.2f;   // share of a control segment given to the turn at each end
    float thickness = 5.0f;          // depth of the slab below the road surface

    // Results, section-local. After CreateRoadMesh the three lists have the same count.
    std::vector<std::unique_ptr<Path>> paths; // every sub-path ever created, rebuilds included
    std::vector<sq::Vector3> evenlySpacedPoints;
    std::vector<sq::Vector3> tangents;
    std::vector<sq::Vector3> normals; // unit road-up per point, filled by CreateRoadMesh
    float length = 0.0f;              // point count x SPACING: one spacing more than the polyline

    // Working values of the building pass.
    sq::Vector3 leftPoint{0.0f};
    sq::Vector3 rightPoint{0.0f};
    bool startPoint = false;
    bool endPoint = false;
    sq::Vector3 currentDirection{0.0f};

    // Scratch values left by the last sampling call.
    float segmentLength = 0.0f;
    float percentBetweenIndices = 0.0f;
    int indexAtTime = 0;

    // Builds evenlySpacedPoints, tangents, paths and length from points; with fewer than two
    // control points nothing changes. Clears normals: the mesh must be rebuilt after it.
    void CalculateEvenlySpacedPoints();

    // Builds the road slab along the polyline and fills normals. Sub-meshes: 0 the top with the
    // start cap, 1 the two sides, 2 an empty slot for the third material. The far end stays open.
    // A polyline without points gives an empty mesh with the three sub-meshes.
    sq::Mesh CreateRoadMesh();

    float Length() const { return length; }

    // Position at time t, linear in the polyline index. t is clamped to [0, 1]; no points gives zero.
    sq::Vector3 LocalPointAtTime(float t);
    // Forward and up at time t; runs about one point ahead of LocalPointAtTime. Up falls back to
    // world up while normals have not been built.
    RoadFrame LocalDirectionAtTime(float t);
    sq::Quaternion LocalRotationAtTime(float t);

    sq::Vector3 PointAtTime(float t, const sq::Matrix4x4& localToWorld)
    {
        return sq::TransformPoint(localToWorld, LocalPointAtTime(t));
    }
    // Directions follow only the placement's rotation, never its scale.
    sq::Quaternion DirectionAtTime(float t, const sq::Quaternion& worldRotation);

    // The last control point; zero without control points.
    sq::Vector3 LocalEndPoint() const;
    sq::Vector3 EndPoint(const sq::Matrix4x4& localToWorld) const
    {
        return sq::TransformPoint(localToWorld, LocalEndPoint());
    }
    // Direction of the last control segment in world space; world forward with fewer than two points.
    sq::Vector3 OutDirection(const sq::Quaternion& worldRotation) const;

private:
    void Append(std::unique_ptr<Path> path);
    void UpdateCurrentDirection();
};
} // namespace RoadCreator
