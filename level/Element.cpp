/*
 * Turns an element's distance and lane into a world pose, and passes contacts to the element they
 * belong to. Distances add up through the chain of group links, and the road section maps the sum
 * to a point and direction. Contacts reach OnHit only when the authored data passed its checks,
 * which run at Init or at the first contact.
 */
#include "level/Element.h"

#include "core/GameConst.h"
#include "level/GroupElement.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/trace/Trace.h"

#include <nlohmann/json.hpp>

using namespace sq;

void Element::Fields(FieldVisitor& v)
{
    v.Field("position", position);
    v.Field("lane", lane);
    v.Field("groupPath", groupPath);
    v.Field("groupElement", groupElement);
}

float Element::Position() const
{
    // An element at 5 in a group at 20, itself in a group at 100, lies at 125.
    float p = position;
    // Links follow the tree, but a stale link after re-parenting could close a loop: bounded.
    int depth = 0;
    for (const GroupElement* g = groupElement.Get(); g && g != this && depth < MAX_GROUP_DEPTH;
         g = g->groupElement.Get(), ++depth)
        p += g->position;
    return p;
}

float Element::Lane() const
{
    float l = lane;
    int depth = 0;
    for (const GroupElement* g = groupElement.Get(); g && g != this && depth < MAX_GROUP_DEPTH;
         g = g->groupElement.Get(), ++depth)
        l += g->lane;
    return l;
}

void Element::PlaceOn(RoadCreator::GroupPath& section)
{
    // Distance 30 on a section 120 long gives t = 0.25. Distances outside the section end up at
    // its nearer end.
    const float t = Clamp01(Position() / section.Length());
    const Quaternion rotation = section.GetDirectionAtTime(t);
    // The lane offset is turned with the road, so it stays across the road in bends.
    transform().SetPositionAndRotation(section.GetPointAtTime(t) + Rotate(rotation, {Lane(), 0.0f, 0.0f}),
                                       rotation);
}

void Element::UpdatePosition()
{
    const Transform* parent = transform().Parent();
    GroupElement* group = parent ? parent->Owner()->GetComponent<GroupElement>() : nullptr;
    groupElement = group;
    groupPath = group ? parent->Owner()->GetComponentInParent<RoadCreator::GroupPath>()
                      : Object()->GetComponentInParent<RoadCreator::GroupPath>();

    RoadCreator::GroupPath* section = groupPath.Get();
    // `lastPosition` starts at 0.001 so that an element at distance 0 still gets its first
    // placement. It is updated only after placing, so an unbuilt section leaves the move due.
    if (!section || !section->Initialized() || lastPosition == position) return;
    PlaceOn(*section);
    lastPosition = position;
}

Element* Element::ContactTarget(const SceneObject& other)
{
    if (!GameConst::Data().elementLayer.Contains(other.layer)) return nullptr;
    return other.GetComponentInParent<Element>();
}

Element* Element::DeliverContact(IPlayerCollider& collider, const SceneObject& other,
                                 std::string_view partName)
{
    // An inert target is still traced and returned; only its OnHit is withheld.
    Element* target = ContactTarget(other);
    if (!target) return nullptr;
    if (Trace::Get().Active())
        Trace::Get().Emit("hit", {{"element", target->TypeName()}, {"part", partName}});
    // Data that failed its checks makes the element inert whatever its kind's OnHit assumes.
    if (!target->Inert()) target->OnHit(collider);
    return target;
}

bool Element::AuthoredDataUsable()
{
    std::vector<AuthoredProblem> problems;
    CheckAuthored(problems);
    // Keeps Inert from repeating the checks, and the error line, at every contact.
    m_checked = true;
    m_inert = !problems.empty();
    if (m_inert)
        Log::Error(Object()->Path() + ": " + TypeName() + "." + problems.front().field + ": " +
                   problems.front().message + "; the element stays inert");
    return !m_inert;
}
