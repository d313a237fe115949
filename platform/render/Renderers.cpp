/*
 * Gives the render components their behaviour: exposing their fields, reading materials, camera
 * mathematics and the state changes of animations and emitters. MeshRenderer turns material paths
 * into its own material objects on Awake, using Material::Read's format. The camera's conversions
 * work from its object's transform and the current screen size, so results change as either does.
 * Camera::Main and RenderSettings::Current start from the current world and each handle there
 * being none.
 */
#include "platform/render/Renderers.h"

#include "platform/app/Application.h"
#include "platform/resources/Resources.h"
#include "platform/scene/PerWorld.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

namespace sq
{
SQ_REGISTER_COMPONENT(MeshFilter)
SQ_REGISTER_COMPONENT(MeshRenderer)
SQ_REGISTER_COMPONENT(Camera)
SQ_REGISTER_COMPONENT(Light)
SQ_REGISTER_COMPONENT(Animator)
SQ_REGISTER_COMPONENT(ParticleEmitter)
SQ_REGISTER_COMPONENT(Text3D)

bool Material::Read(const nlohmann::json& doc, Material& out, std::string& error)
{
    // Keys that are absent leave the fields of out as they were. On failure out may be partly
    // filled, so the caller should discard it.
    if (!doc.is_object())
    {
        error = "material: expected an object";
        return false;
    }
    // Writes the target only when the value is a number, and reports whether it did.
    auto num = [&](const nlohmann::json& j, float& v)
    {
        if (!j.is_number()) return false;
        v = j.get<float>();
        return true;
    };
    if (auto c = doc.find("color"); c != doc.end())
    {
        // The length is tested first, so the indexing below stays in range. With three numbers the
        // alpha already in out is kept.
        if (!c->is_array() || c->size() < 3 || c->size() > 4 || !num((*c)[0], out.color.r) ||
            !num((*c)[1], out.color.g) || !num((*c)[2], out.color.b) ||
            (c->size() == 4 && !num((*c)[3], out.color.a)))
        {
            error = "material: color: expected [r, g, b] or [r, g, b, a]";
            return false;
        }
    }
    if (auto t = doc.find("texture"); t != doc.end())
    {
        if (!t->is_string())
        {
            error = "material: texture: expected a resource path";
            return false;
        }
        out.texture = t->get<std::string>();
    }
    // Unlike color and texture, a value of the wrong type here is skipped without an error.
    if (auto t = doc.find("transparent"); t != doc.end() && t->is_boolean()) out.transparent = t->get<bool>();
    if (auto t = doc.find("unlit"); t != doc.end() && t->is_boolean()) out.unlit = t->get<bool>();
    if (auto t = doc.find("glossiness"); t != doc.end() && t->is_number()) out.glossiness = t->get<float>();
    if (auto t = doc.find("rim"); t != doc.end() && t->is_number()) out.rim = t->get<float>();
    return true;
}

void MeshRenderer::Fields(FieldVisitor& v)
{
    v.Field("materials", materialPaths);
    v.Field("color", color);
    v.Field("castShadows", castShadows);
}

void MeshRenderer::Awake()
{
    // Materials set by code before Awake win over the paths.
    if (!materials.empty() || materialPaths.empty()) return;
    for (const auto& path : materialPaths)
    {
        const Material* m = world().resources().LoadAsset<Material>(path);
        // Each renderer gets its own copy, so tinting one object leaves the loaded asset and other
        // renderers alone. A failed load still adds a default material marked missing, which keeps
        // later materials in line with their sub-meshes.
        auto copy = std::make_shared<Material>(m ? *m : Material{});
        copy->name = path;
        copy->missing = m == nullptr;
        materials.push_back(copy);
    }
}

MaterialPtr MeshRenderer::SharedMaterial()
{
    // The colour is copied once, on creation; later changes to the component's color do not reach
    // this material.
    if (materials.empty())
    {
        auto m = std::make_shared<Material>();
        m->color = color;
        materials.push_back(m);
    }
    return materials.front();
}

// Replaces only the first slot; materials for further sub-meshes stay.
void MeshRenderer::SetSharedMaterial(MaterialPtr m)
{
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials.front() = std::move(m);
}

void Camera::Fields(FieldVisitor& v)
{
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("clearFlags", clearFlags);
    v.Field("backgroundColor", backgroundColor);
    v.Field("depth", depth);
    v.Field("depthTexture", depthTexture);
}

float Camera::PixelWidth()
{
    return static_cast<float>(Application::ScreenWidth());
}
float Camera::PixelHeight()
{
    return static_cast<float>(Application::ScreenHeight());
}

Matrix4x4 Camera::Projection() const
{
    // Left-handed, depth 0..1 is not needed: a standard GL clip space with +z looking forward.
    return glm::perspectiveLH_NO(fieldOfView * DEG2RAD, Aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::View() const
{
    const Transform& t = Object()->transform;
    // Unit scale is used so that scaling the camera's object does not stretch the view.
    Matrix4x4 world = TRS(t.Position(), t.Rotation(), VEC3_ONE);
    return glm::inverse(world);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const
{
    // The point at distance screen.z in front of the camera under the given pixel.
    float ndcX = PixelWidth() > 0 ? screen.x / PixelWidth() * 2.0f - 1.0f : 0.0f;
    float ndcY = PixelHeight() > 0 ? screen.y / PixelHeight() * 2.0f - 1.0f : 0.0f;
    // Half the view's height at distance 1, the factor that turns the -1 to 1 range into world
    // units.
    float tanHalf = std::tan(fieldOfView * DEG2RAD * 0.5f);
    // With a 60 degree field of view on a 1920 by 1080 screen, pixel (1920, 540) at z 10 has ndcX
    // 1 and ndcY 0, giving a local point of about (10.26, 0, 10).
    Vector3 local(ndcX * tanHalf * Aspect() * screen.z, ndcY * tanHalf * screen.z, screen.z);
    const Transform& t = Object()->transform;
    return t.Position() + Rotate(t.Rotation(), local);
}

// The inverse of ScreenToWorldPoint. A point behind the camera still gets coordinates, mirrored
// through the centre, so callers must check that the returned z is positive.
Vector3 Camera::WorldToScreenPoint(const Vector3& worldPoint) const
{
    const Transform& t = Object()->transform;
    Vector3 local = Rotate(Inverse(t.Rotation()), worldPoint - t.Position());
    float tanHalf = std::tan(fieldOfView * DEG2RAD * 0.5f);
    // In the camera's own plane the division below would blow up, so the pixel is given as (0, 0).
    if (std::fabs(local.z) < 1e-6f) return {0.0f, 0.0f, local.z};
    float ndcX = local.x / (local.z * tanHalf * Aspect());
    float ndcY = local.y / (local.z * tanHalf);
    return {(ndcX + 1.0f) * 0.5f * PixelWidth(), (ndcY + 1.0f) * 0.5f * PixelHeight(), local.z};
}

Camera* Camera::Main()
{
    World* w = World::Current();
    if (!w) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : w->FindObjectsOfType<Camera>())
        if (c->IsActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

void Light::Fields(FieldVisitor& v)
{
    v.Field("kind", kind);
    v.Field("color", color);
    v.Field("intensity", intensity);
    v.Field("range", range);
}

void Animator::Fields(FieldVisitor& v)
{
    v.Field("state", state);
    v.Field("speed", speed);
}

void Animator::SetTrigger(const std::string& trigger)
{
    // Naming the state already playing restarts it, since the time is reset regardless. Any string
    // is accepted; nothing checks it against known states.
    state = trigger;
    stateTime = 0.0f;
    Trace& trace = Trace::Get();
    if (trace.Active()) trace.Emit("anim", OrderedJson{{"object", Object()->Path()}, {"trigger", trigger}});
}

void ParticleEmitter::Fields(FieldVisitor& v)
{
    v.Field("startColor", startColor);
    v.Field("burstCount", burstCount);
    v.Field("startSpeed", startSpeed);
    v.Field("lifetime", lifetime);
    v.Field("startSize", startSize);
    v.Field("playOnEnable", playOnEnable);
}

void ParticleEmitter::OnEnable()
{
    if (playOnEnable) Play();
}

void ParticleEmitter::Play()
{
    // Calling this while already playing moves the start time to now, so the effect begins again.
    playing = true;
    playStartTime = world().time.time;
}

void Text3D::Fields(FieldVisitor& v)
{
    v.Field("text", text);
    v.Field("color", color);
    v.Field("size", size);
}

RenderSettings& RenderSettings::Current()
{
    // The settings belong to the world, so a reference should not be held across a change of
    // world.
    if (World* world = World::Current()) return world->State<RenderSettings>();
    return NoWorldScratch<RenderSettings>("the render settings were reached with no world current");
}
} // namespace sq
