#pragma once
// The track-element contract. An element's place on the road is one number, its distance along
// the road section (counted from its group's distance when it sits in a group); the section turns
// that into a world pose. A blob part touching the element's trigger volume hands the contact to
// the element, which alone decides what happens.

#include "platform/scene/Component.h"

#include <string_view>

class GroupElement;
class IPlayerCollider;

namespace RoadCreator
{
class GroupPath;
}

namespace sq
{
class SceneObject;
}

class Element : public sq::Component
{
public:
    static constexpr int MAX_GROUP_DEPTH = 64;

    // Distance along the road in world units, from the group's distance or the section start.
    float position = 0.0f;

    void Fields(sq::FieldVisitor& v) override;

    // Distance from the start of the road section: own distance plus the groups' above it.
    float Position() const;
    float LocalPosition() const { return position; }
    void SetPosition(float p) { position = p; }

    // The virtual operations are declared in the order of their table slots.

    // Called once per run by the element's road section, after placement, in hierarchy order.
    virtual void Init() = 0;
    // Called when a blob part starts touching the element; every touching part calls it.
    virtual void OnHit(IPlayerCollider& collider) = 0;
    // Authoring hook that re-applies the element's set-up; nothing calls it while playing.
    virtual void ManualValidate() {}

    // Finds the element's group and section; moves the element onto the road when the section is
    // built and `position` changed since the last time.
    void UpdatePosition();

    // The element a blob part's contact with `other` goes to: the nearest element on `other` or
    // its ancestors, provided `other` is on one of the element layers. Null otherwise.
    static Element* ContactTarget(const sq::SceneObject& other);
    // Finds the target as above and hands it the contact (trace "hit" with the element's kind and
    // `partName`). Returns the element that received it, or null. Whether the contact counts at
    // all (a run in play, the part attached) is for the caller to decide first.
    static Element* DeliverContact(IPlayerCollider& collider, const sq::SceneObject& other,
                                   std::string_view partName);

protected:
    sq::Ref<RoadCreator::GroupPath> groupPath; // the section that placed the element
    sq::Ref<GroupElement> groupElement;        // the group directly containing it, if any
    float lastPosition = 0.001f;               // `position` at the last UpdatePosition placement
};
