/*
 * Connects the road geometry to the scene: it builds the polyline and mesh, places the elements
 * found below the section, and turns local samples into world ones with the object's transform.
 * The order is fixed: control points become a polyline, the polyline a mesh with its up vectors,
 * and only then are elements placed, because placement is skipped while the length is zero.
 * Validate reads nothing but the control points, so it can run before a build.
 */
#include "level/RoadCreator/GroupPath.h"

#include "level/Element.h"
#include "level/GroupElement.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"

#include <cmath>
#include <memory>

using namespace sq;

namespace RoadCreator
{
SQ_REGISTER_COMPONENT(GroupPath)

GroupPath::GroupPath() = default;

GroupPath::GroupPath(const GroupPath& o)
    : ComponentT(o), RoadGeometry(), meshFilter(o.meshFilter), elements(o.elements)
{
    // The geometry base starts out default-built, so its fields are copied one by one; a new field
    // that a copy needs must be added here.
    points = o.points;
    turnCurvePercent = o.turnCurvePercent;
    thickness = o.thickness;
    evenlySpacedPoints = o.evenlySpacedPoints;
    tangents = o.tangents;
    normals = o.normals;
    length = o.length;
    currentDirection = o.currentDirection;
}

void GroupPath::Fields(FieldVisitor& v)
{
    LevelPart::Fields(v);
    v.Field("points", points);
    v.Field("turnCurvePercent", turnCurvePercent);
    v.Field("thickness", thickness);
    v.Field("meshFilter", meshFilter);
    v.Field("elements", elements);
}

void GroupPath::Awake()
{
    if (!meshFilter) meshFilter = Object()->GetComponent<MeshFilter>();
}

void GroupPath::Init()
{
    CreateRoad();
    RefreshElements();
    // Copied: an element's Init may add or remove elements of its own.
    const std::vector<Ref<Element>> toInit = elements;
    for (const Ref<Element>& e : toInit)
        if (Element* element = e.Get()) element->Init();
    m_initialized = true;
}

void GroupPath::InitEditor()
{
    CreateRoad();
    // Raised before the elements are placed, so PlaceOn is handed a road that reports itself
    // initialised, whereas during a first Init it does not yet.
    m_initialized = true;
    RefreshElements();
}

void GroupPath::CreateRoad()
{
    CalculateEvenlySpacedPoints();
    if (!meshFilter) meshFilter = Object()->GetComponent<MeshFilter>();
    // Built even without a mesh filter: the road-up vectors that orient the runner come with it.
    Mesh mesh = CreateRoadMesh();
    if (MeshFilter* filter = meshFilter.Get()) filter->sharedMesh = std::make_shared<Mesh>(std::move(mesh));
}

void GroupPath::CalculateEvenlySpacedPoints()
{
    RoadGeometry::CalculateEvenlySpacedPoints();
}

Mesh GroupPath::CreateRoadMesh()
{
    return RoadGeometry::CreateRoadMesh();
}

void GroupPath::RefreshElements()
{
    // A zero length means there is no road to stand on; the element list from an earlier call is
    // then kept.
    if (Length() == 0.0f) return;
    // Groups first, so every element knows its group before anything is placed.
    for (GroupElement* group : Object()->GetComponentsInChildren<GroupElement>())
        group->Init();
    elements.clear();
    std::vector<Element*> found;
    Object()->GetComponentsInChildren(found);
    elements.reserve(found.size());
    for (Element* element : found)
    {
        elements.emplace_back(element);
        element->PlaceOn(*this);
    }
}

Vector3 GroupPath::GetPointAtTime(float t)
{
    return PointAtTime(t, transform().LocalToWorld());
}

Quaternion GroupPath::GetDirectionAtTime(float t)
{
    return DirectionAtTime(t, transform().Rotation());
}

Vector3 GroupPath::EndPoint() const
{
    return RoadGeometry::EndPoint(transform().LocalToWorld());
}

Vector3 GroupPath::OutDirection() const
{
    return RoadGeometry::OutDirection(transform().Rotation());
}

bool GroupPath::Validate(std::string& problem) const
{
    if (points.size() < 2)
    {
        problem = "has " + std::to_string(points.size()) + " control point" +
                  (points.size() == 1 ? "" : "s") + "; a road section needs at least two";
        return false;
    }
    if (points.size() > MAX_CONTROL_POINTS)
    {
        problem = "has " + std::to_string(points.size()) + " control points; a road section has at most " +
                  std::to_string(MAX_CONTROL_POINTS);
        return false;
    }
    float span = 0.0f;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector3& p = points[i];
        // Written as a negated test so that NaN, which fails any <= comparison, is refused along
        // with values that are too large.
        if (!(std::fabs(p.x) <= MAX_COORDINATE && std::fabs(p.y) <= MAX_COORDINATE &&
              std::fabs(p.z) <= MAX_COORDINATE))
        {
            problem = "points[" + std::to_string(i) + "] lies beyond " +
                      std::to_string(static_cast<int>(MAX_COORDINATE)) + " units of the section's origin";
            return false;
        }
        // Straight distances between control points, before turns are rounded: (0, 0, 0), (0, 0,
        // 60), (40, 0, 60) add up to 100.
        if (i > 0) span += Distance(points[i - 1], p);
    }
    if (span > MAX_SPAN)
    {
        problem = "is " + std::to_string(static_cast<int>(span)) + " units long; a road section is at most " +
                  std::to_string(static_cast<int>(MAX_SPAN));
        return false;
    }
    // Points that all coincide give no direction to lay a road along.
    if (span == 0.0f)
    {
        problem = "has no two distinct control points";
        return false;
    }
    return true;
}
} // namespace RoadCreator
