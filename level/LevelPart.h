#pragma once
// The track-section contract. A level is a chain of sections; each one maps a fraction t in
// [0, 1] of itself to a world position and orientation of the runner, and says where the next
// section begins and which way it faces.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

#include <string>
#include <vector>

class EnvironmentPart;

class LevelPart : public sq::ComponentKind<LevelPart>
{
public:
    // Half the road's width, the same for every section.
    static constexpr float WIDTH = 3.0f;

    float speed = 10.0f;         // running speed while this section is current, units per second
    sq::Ref<LevelPart> Backward; // previous section, set by the level's chaining
    sq::Ref<LevelPart> Next;     // following section, set by the level's chaining

    void Fields(sq::FieldVisitor& v) override;

    // Called once per run after the whole level is chained, in chain order.
    virtual void Init() = 0;
    // World position of the runner at fraction t of the section.
    virtual sq::Vector3 GetPointAtTime(float t) = 0;
    // World orientation of the runner at fraction t.
    virtual sq::Quaternion GetDirectionAtTime(float t) = 0;
    // Length in track units; travel is measured against it.
    virtual float Length() const = 0;
    // World position where the next section begins.
    virtual sq::Vector3 EndPoint() const = 0;
    // World direction in which the next section faces.
    virtual sq::Vector3 OutDirection() const = 0;
    virtual bool IsAirLine() const = 0;
    // Called when the section becomes current.
    virtual void Enter() {}
    // Called when the runner leaves the section.
    virtual void Exit() {}

    // Called by the level before set-up: false with a one-line reason when the authored data
    // cannot make a section (the level then refuses to start).
    virtual bool Validate(std::string& problem) const { return true; }
    // Whether the section's length counts in the level's progress bar. The plain finish, which
    // the level appends itself, does not: the bar is full when the runner reaches it.
    virtual bool CountsTowardProgress() const { return true; }

    float Width() const { return WIDTH; }
    float Speed() const { return speed; }

    // Shows or hides every scenery piece below the section, inactive ones included.
    void SetActiveEnvironment(bool active);

private:
    std::vector<EnvironmentPart*> m_environmentScratch; // reused so streaming does not allocate
};
