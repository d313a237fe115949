#pragma once
// A road section: the authored control points become a dense polyline, a road slab mesh handed to
// the section's mesh filter, and constant-time sampling of the runner's pose. The geometry lives
// in the section's local space; everything handed out is converted through the section's
// transform (positions by its full placement, directions by its rotation only).

#include "level/LevelPart.h"
#include "level/RoadCreator/RoadGeometry.h"
#include "platform/render/Renderers.h"

#include <string>
#include <vector>

class Element;

namespace RoadCreator
{
class GroupPath : public sq::ComponentT<GroupPath, LevelPart>, private RoadGeometry
{
public:
    static constexpr const char* TYPE = "GroupPath";
    // Bounds on authored control points, so a typo cannot ask for millions of road points.
    static constexpr float MAX_COORDINATE = 5000.0f;
    static constexpr float MAX_SPAN = 5000.0f; // summed length of the control segments

    using RoadGeometry::MAX_CONTROL_POINTS;
    using RoadGeometry::RESOLUTION;
    using RoadGeometry::SPACING;

    // Authored.
    using RoadGeometry::points;
    using RoadGeometry::thickness;
    using RoadGeometry::turnCurvePercent;

    // Built, section-local.
    using RoadGeometry::evenlySpacedPoints;
    using RoadGeometry::length;
    using RoadGeometry::normals;
    using RoadGeometry::paths;
    using RoadGeometry::tangents;

    // Working values of the building pass and scratch values of the last sample.
    using RoadGeometry::currentDirection;
    using RoadGeometry::endPoint;
    using RoadGeometry::indexAtTime;
    using RoadGeometry::leftPoint;
    using RoadGeometry::percentBetweenIndices;
    using RoadGeometry::rightPoint;
    using RoadGeometry::segmentLength;
    using RoadGeometry::startPoint;

    sq::Ref<sq::MeshFilter> meshFilter;
    std::vector<sq::Ref<Element>> elements; // the elements placed by the last RefreshElements

    GroupPath();
    // A copy is the same road, not yet initialised; sub-paths are not copied (nothing reads them).
    GroupPath(const GroupPath& o);

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;

    bool Initialized() const { return m_initialized; }

    // Builds the road, places the elements and initialises them in hierarchy order.
    void Init() override;
    // Authoring variant: builds and places, but does not initialise the elements.
    void InitEditor();
    // Polyline, then mesh; the mesh goes to the section's mesh filter.
    void CreateRoad();
    // Polyline, tangents and length from the control points; nothing with fewer than two.
    void CalculateEvenlySpacedPoints();
    // Puts every active element below the section on the road at its distance from the start.
    void RefreshElements();

    sq::Vector3 GetPointAtTime(float t) override;
    sq::Quaternion GetDirectionAtTime(float t) override;
    float Length() const override { return length; }
    sq::Vector3 EndPoint() const override;
    sq::Vector3 OutDirection() const override;
    bool IsAirLine() const override { return false; }

    bool Validate(std::string& problem) const override;

private:
    sq::Mesh CreateRoadMesh();

    bool m_initialized = false;
};
} // namespace RoadCreator
