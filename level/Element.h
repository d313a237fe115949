#pragma once
// The track-element contract. An element's place on the road is one number, its distance along
// the road section (counted from its group's distance when it sits in a group); the section turns
// that into a world pose. A blob part touching the element's trigger volume hands the contact to
// the element, which alone decides what happens.

#include "platform/scene/Component.h"

#include <string>
#include <string_view>
#include <vector>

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

// One thing wrong with an element's authored data: the field and what is wrong with it.
struct AuthoredProblem
{
    std::string field;
    std::string message;
};

class Element : public sq::ComponentKind<Element>
{
public:
    static constexpr int MAX_GROUP_DEPTH = 64;

    // Distance along the road in world units, from the group's distance or the section start.
    float position = 0.0f;
    // Sideways offset from the road's centre line in units (positive to the runner's right),
    // counted from the group's like `position`: patterns put their pieces across the road.
    float lane = 0.0f;

    void Fields(sq::FieldVisitor& v) override;

    // Distance from the start of the road section: own distance plus the groups' above it.
    float Position() const;
    float LocalPosition() const { return position; }
    // Sideways offset from the centre line: own lane plus the groups' above it.
    float Lane() const;
    // Puts the element on `section` at its distance and lane.
    void PlaceOn(RoadCreator::GroupPath& section);
    void SetPosition(float p) { position = p; }

    // Called once per run by the element's road section, after placement, in hierarchy order.
    virtual void Init() = 0;
    // Called when a blob part starts touching the element; every touching part calls it.
    virtual void OnHit(IPlayerCollider& collider) = 0;
    // Authoring hook that re-applies the element's set-up; nothing calls it while playing.
    virtual void ManualValidate() {}

    // Lists what is wrong with the authored data for this kind (an index past an array, a zero
    // time, a missing child). Used by the kinds' Init and by the content checker.
    virtual void CheckAuthored(std::vector<AuthoredProblem>& out) const {}
    // What the content checker reports: the above, and values that play but are surely a slip.
    virtual void LintAuthored(std::vector<AuthoredProblem>& out) const { CheckAuthored(out); }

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
    // For a kind's Init: false (and one error line naming the object and the first problem) when
    // the authored data cannot work; the element then stays inert for the run.
    bool AuthoredDataUsable();
    // Whether the authored data cannot work. Checked on first use when Init has not run (an
    // element outside any section, or on a section that never initialised it), so a contact never
    // reaches data that failed its checks.
    bool Inert()
    {
        if (!m_checked) AuthoredDataUsable();
        return m_inert;
    }

    sq::Ref<RoadCreator::GroupPath> groupPath; // the section that placed the element
    sq::Ref<GroupElement> groupElement;        // the group directly containing it, if any
    float lastPosition = 0.001f;               // `position` at the last UpdatePosition placement

private:
    bool m_inert = false;
    bool m_checked = false; // the authored data has been checked at least once
};
