#pragma once
// The blob's procedural animation. Sits on the skin model beside its Animator and poses the part
// visuals each frame from the Animator's state: "idle" breathes, "run" swings arms and legs,
// "oneleg" hops on the leg that is left, "crawl" drags itself along low on its arms, "dead" slumps
// flat, "win" bounces and waves. A change of state blends over BLEND_SECONDS. The jelly squashes
// and wobbles on landing, on hits and on changes of size.
//
// Only visuals move: the model's root and the part visuals below it. The parts' trigger volumes
// are siblings of the model, so no pose ever reaches a contact. Parts that come off are hidden and
// simply left out of the pose.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "player/BlobType.h"

#include <array>
#include <string>

namespace sq
{
class Animator;
class Transform;
} // namespace sq

class BlobGait : public sq::ComponentT<BlobGait>
{
public:
    static constexpr const char* TYPE = "BlobGait";
    static constexpr float BLEND_SECONDS = 0.2f;

    float speed = 1.0f;       // gait cycles run this much faster
    float glossiness = 0.85f; // the jelly look given to the parts' materials
    float rim = 0.45f;

    BlobGait() { UseLateUpdate(); }
    BlobGait(const BlobGait& o) : ComponentT(o), speed(o.speed), glossiness(o.glossiness), rim(o.rim) {}

    void Fields(sq::FieldVisitor& v) override;
    // Called once when first active: remembers the rest pose and dresses the parts in jelly.
    void Awake() override;
    // Called every frame after tweens: poses the visuals for this frame.
    void LateUpdate() override;

    // One pose: offsets from the rest pose of the model root and of each part.
    struct Pose
    {
        sq::Vector3 rootOffset{0.0f};
        sq::Vector3 rootEuler{0.0f};
        std::array<sq::Vector3, 6> offset{};
        std::array<sq::Vector3, 6> euler{};
    };
    // The pose of a state `seconds` into it; `legs` says which legs are on (left, right).
    static Pose PoseOf(const std::string& state, float seconds, bool leftLeg, bool rightLeg);
    static Pose Blend(const Pose& a, const Pose& b, float t);
    // The wobble's squash after an impulse `seconds` ago: 0 at rest, positive squashed flat.
    static float Squash(float impulse, float seconds);

private:
    struct Part
    {
        sq::Ref<sq::SceneObject> object;
        sq::Vector3 restPosition{0.0f};
        sq::Quaternion restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    int ActiveParts() const;

    std::array<Part, 6> m_parts;
    sq::Vector3 m_restPosition{0.0f};
    sq::Quaternion m_restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    sq::Vector3 m_restScale{1.0f};
    sq::Ref<sq::Animator> m_animator;
    std::string m_state;
    float m_stateSeconds = 0.0f;
    Pose m_from; // the pose being blended away from
    float m_blend = 1.0f;
    Pose m_last;
    float m_squashImpulse = 0.0f;
    float m_squashSeconds = 10.0f;
    int m_activeParts = -1;
    float m_lastScale = 0.0f;
    float m_lastHeight = 0.0f;
    float m_fallSpeed = 0.0f;
    bool m_started = false;
};
