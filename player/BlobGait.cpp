/*
 * Poses the blob's visuals procedurally, frame by frame. Awake stores the rest transforms and
 * LateUpdate adds each pose to them, so Awake has to run first. LateUpdate reads the Animator's
 * state, has PoseOf turn it into a Pose, blends that with the pose shown when the state changed,
 * and writes the result to the root and the parts. A damped wobble, started by differences between
 * two frames, goes into the root's scale only.
 */
#include "player/BlobGait.h"

#include "platform/render/Renderers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "player/BlobRenderer.h"

#include <algorithm>
#include <cmath>

using namespace sq;

SQ_REGISTER_COMPONENT(BlobGait)

namespace
{
constexpr float TAU = 6.2831853f;
constexpr int HEAD = static_cast<int>(BlobType::Head);
constexpr int BODY = static_cast<int>(BlobType::Body);
constexpr int ARM_L = static_cast<int>(BlobType::ArmLeft);
constexpr int ARM_R = static_cast<int>(BlobType::ArmRight);
constexpr int LEG_L = static_cast<int>(BlobType::LegLeft);
constexpr int LEG_R = static_cast<int>(BlobType::LegRight);

// The clamp lets callers pass times past the end, where the result stays at 1. Halfway, 0.5 gives
// 1 - 0.5 * 0.5 = 0.75.
float EaseOut(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return 1.0f - (1.0f - t) * (1.0f - t);
}
} // namespace

void BlobGait::Fields(FieldVisitor& v)
{
    v.Field("speed", speed);
    v.Field("glossiness", glossiness);
    v.Field("rim", rim);
}

void BlobGait::Awake()
{
    m_restPosition = transform().LocalPosition();
    m_restRotation = transform().LocalRotation();
    m_restScale = transform().LocalScale();
    for (BlobRenderer* r : Object()->GetComponentsInChildren<BlobRenderer>(true))
    {
        int i = static_cast<int>(r->type);
        // The type indexes m_parts, so values outside 0 to 5 are dropped, and the first visual
        // found for a type keeps the slot.
        if (i < 0 || i >= 6 || m_parts[i].object) continue;
        m_parts[i] = {Ref<SceneObject>(r->Object()), r->transform().LocalPosition(),
                      r->transform().LocalRotation()};
    }
    // The whole figure and its bubble shine like jelly: a tight highlight and a lit outline.
    for (MeshRenderer* m : Object()->GetComponentsInChildren<MeshRenderer>(true))
    {
        if (m->materials.empty()) m->SharedMaterial();
        for (const MaterialPtr& material : m->materials)
            if (material)
            {
                // max can only raise a value, so a shinier material keeps its look and one reached
                // through several renderers ends up the same.
                material->glossiness = std::max(material->glossiness, glossiness);
                material->rim = std::max(material->rim, rim);
            }
    }
}

// A part counts until its visual is hidden. BlobMuscle::Disconnect does that when its shrink has
// ended, so the count drops later than the hit.
int BlobGait::ActiveParts() const
{
    int n = 0;
    for (const Part& p : m_parts)
        if (p.object && p.object->ActiveSelf()) ++n;
    return n;
}

// Whatever a branch leaves unset stays zero, which keeps that part in its rest pose. A state
// without a branch of its own gets the idle pose.
BlobGait::Pose BlobGait::PoseOf(const std::string& state, float t, bool leftLeg, bool rightLeg)
{
    Pose p;
    if (state == "run")
    {
        // 2.4 strides per second. At s = 1 the left leg is turned by 38 and the right by -38 with
        // its foot raised 0.08, and each arm turns against the leg on its side. fabs(s) peaks
        // twice per stride, so the body rises once per step.
        float ph = t * TAU * 2.4f;
        float s = std::sin(ph), c = std::cos(ph);
        p.rootOffset.y = std::fabs(s) * 0.07f;
        p.rootEuler.x = 6.0f; // leaning into the run
        p.euler[LEG_L].x = 38.0f * s;
        p.euler[LEG_R].x = -38.0f * s;
        p.offset[LEG_L] = {0.0f, std::max(0.0f, -s) * 0.08f, 0.12f * s};
        p.offset[LEG_R] = {0.0f, std::max(0.0f, s) * 0.08f, -0.12f * s};
        p.euler[ARM_L].x = -45.0f * s;
        p.euler[ARM_R].x = 45.0f * s;
        p.offset[ARM_L].z = -0.1f * s;
        p.offset[ARM_R].z = 0.1f * s;
        p.euler[HEAD].z = 4.0f * c;
        p.offset[HEAD].y = std::fabs(c) * 0.03f;
    }
    else if (state == "oneleg")
    {
        // Hop on the leg that is left, which moves under the body; the arms flap for balance.
        float ph = t * TAU * 2.0f;
        float hop = std::fabs(std::sin(ph));
        p.rootOffset.y = hop * 0.28f;
        p.rootEuler.z = (leftLeg ? -1.0f : 1.0f) * 8.0f;
        int leg = leftLeg && !rightLeg ? LEG_L : LEG_R;
        p.offset[leg].x = leg == LEG_L ? 0.22f : -0.22f;
        p.euler[leg].x = -20.0f * hop;
        // fabs makes the hop repeat twice per cycle of ph, so the doubled phase gives one full
        // flap per hop.
        float flap = std::sin(ph * 2.0f) * 25.0f;
        p.euler[ARM_L].z = -40.0f - flap;
        p.euler[ARM_R].z = 40.0f + flap;
    }
    else if (state == "crawl")
    {
        // Low to the ground, leaning forward, arms reaching out in turn.
        float ph = t * TAU * 1.4f;
        float s = std::sin(ph);
        p.rootOffset = {0.0f, -0.3f + std::fabs(s) * 0.04f, 0.0f};
        p.rootEuler.x = 28.0f;
        // The arms use s with opposite signs: at s = 1 the left is at -45 with z 0.4, the right at
        // -115 with z 0.1.
        p.euler[ARM_L].x = -80.0f + 35.0f * s;
        p.euler[ARM_R].x = -80.0f - 35.0f * s;
        p.offset[ARM_L] = {0.05f, -0.15f, 0.25f + 0.15f * s};
        p.offset[ARM_R] = {-0.05f, -0.15f, 0.25f - 0.15f * s};
        p.euler[HEAD].x = -20.0f;
        p.euler[BODY].z = 5.0f * s;
    }
    else if (state == "dead")
    {
        // k reaches 1 after 0.45 seconds and stays there, so the slump plays once and holds its
        // last pose.
        float k = EaseOut(t / 0.45f);
        p.rootOffset = {0.0f, -0.55f * k, 0.2f * k};
        p.rootEuler = {-80.0f * k, 0.0f, 10.0f * k};
        p.euler[ARM_L].z = 50.0f * k;
        p.euler[ARM_R].z = -50.0f * k;
    }
    else if (state == "win")
    {
        float ph = t * TAU * 1.6f;
        p.rootOffset.y = std::fabs(std::sin(ph)) * 0.45f;
        float wave = std::sin(ph * 2.0f) * 25.0f;
        p.euler[ARM_L].z = -130.0f - wave;
        p.euler[ARM_R].z = 130.0f + wave;
        p.offset[ARM_L].y = 0.2f;
        p.offset[ARM_R].y = 0.2f;
    }
    else
    {
        // idle: breathing and a slow sway.
        float ph = t * TAU * 0.6f;
        p.rootOffset.y = std::sin(ph) * 0.02f;
        p.euler[ARM_L].z = -6.0f * std::sin(ph);
        p.euler[ARM_R].z = 6.0f * std::sin(ph);
        // Half the phase makes one head sway last two breaths.
        p.euler[HEAD].z = 3.0f * std::sin(ph * 0.5f);
    }
    return p;
}

BlobGait::Pose BlobGait::Blend(const Pose& a, const Pose& b, float t)
{
    Pose p;
    p.rootOffset = glm::mix(a.rootOffset, b.rootOffset, t);
    p.rootEuler = glm::mix(a.rootEuler, b.rootEuler, t);
    for (int i = 0; i < 6; ++i)
    {
        p.offset[i] = glm::mix(a.offset[i], b.offset[i], t);
        p.euler[i] = glm::mix(a.euler[i], b.euler[i], t);
    }
    return p;
}

float BlobGait::Squash(float impulse, float seconds)
{
    if (seconds < 0.0f) return 0.0f;
    return impulse * std::exp(-7.0f * seconds) * std::cos(20.0f * seconds);
}

void BlobGait::LateUpdate()
{
    // Everything timed below uses this dt, so speed also quickens the blends and the wobble.
    float dt = world().time.deltaTime * speed;
    if (!m_animator) m_animator = Object()->GetComponent<Animator>();
    const std::string& state = m_animator ? m_animator->state : std::string("idle");
    if (state != m_state)
    {
        // Starting from the pose last shown, itself perhaps half blended, avoids a jump when
        // states change quickly. The first frame has no such pose and takes the new state at full
        // weight.
        m_from = m_last;
        m_blend = m_started ? 0.0f : 1.0f;
        m_state = state;
        m_stateSeconds = 0.0f;
    }
    m_stateSeconds += dt;
    m_blend = std::min(1.0f, m_blend + (dt / BLEND_SECONDS));

    // Jelly wobble: hits take parts off, growth and shrinking change the scale, landings stop a fall.
    int active = ActiveParts();
    // The size comes from above the model: the model's own scale is the squash written here.
    const Transform* parent = transform().Parent();
    float scale = parent ? parent->LossyScale().x : 1.0f;
    float height = transform().Position().y;
    if (m_started)
    {
        if (active != m_activeParts || std::fabs(scale - m_lastScale) > 0.02f)
            m_squashImpulse = 0.18f, m_squashSeconds = 0.0f;
        float velocity = dt > 0.0f ? (height - m_lastHeight) / dt : 0.0f;
        // A landing is a fall faster than 2 that has nearly stopped by the next frame. Falling at
        // 5 gives an impulse of 0.2; from 7.5 on it stays at 0.3.
        if (m_fallSpeed < -2.0f && velocity > -0.5f)
            m_squashImpulse = std::min(0.3f, -m_fallSpeed * 0.04f), m_squashSeconds = 0.0f;
        m_fallSpeed = velocity;
    }
    m_activeParts = active;
    m_lastScale = scale;
    m_lastHeight = height;
    m_squashSeconds += dt;
    // Set only after the comparisons above, since the first frame has no earlier height or part
    // count to compare with.
    m_started = true;

    bool left = m_parts[LEG_L].object && m_parts[LEG_L].object->ActiveSelf();
    bool right = m_parts[LEG_R].object && m_parts[LEG_R].object->ActiveSelf();
    Pose pose = Blend(m_from, PoseOf(state, m_stateSeconds, left, right), EaseOut(m_blend));
    m_last = pose;

    float squash = Squash(m_squashImpulse, m_squashSeconds);
    transform().SetLocalPosition(m_restPosition + pose.rootOffset);
    transform().SetLocalRotation(m_restRotation * Euler(pose.rootEuler));
    // The sides take half of what the height loses: a squash of 0.18 gives 0.82 in height and 1.09
    // in width.
    transform().SetLocalScale(m_restScale *
                              Vector3(1.0f + squash * 0.5f, 1.0f - squash, 1.0f + squash * 0.5f));
    for (int i = 0; i < 6; ++i)
    {
        Part& part = m_parts[i];
        SceneObject* object = part.object.Get();
        if (!object || !object->ActiveSelf()) continue;
        // The part's scale is left alone because BlobRenderer::LateUpdate writes it. The pose's
        // turn is applied on top of the rest rotation, so it swings about the parent's axes
        // however the part is turned at rest.
        object->transform.SetLocalPosition(part.restPosition + pose.offset[i]);
        object->transform.SetLocalRotation(Euler(pose.euler[i]) * part.restRotation);
    }
}
