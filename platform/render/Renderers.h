#pragma once
// Render-side components. They hold what a renderer draws; the renderer walks them each frame.
// Everything here is plain state so that headless runs and tests can inspect it.

#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace sq
{
// Holds the mesh an object draws: a procedural one (sharedMesh) or a built-in shape by name.
class MeshFilter : public ComponentT<MeshFilter>
{
public:
    static constexpr const char* TYPE = "MeshFilter";
    // Built-in shapes: "cube", "sphere", "capsule", "cylinder", "plane", "quad", "cone", "torus".
    std::string shape;
    std::shared_ptr<Mesh> sharedMesh;
    void Fields(FieldVisitor& v) override { v.Field("shape", shape); }
};

// Draws the object's mesh with one material per sub-mesh.
class MeshRenderer : public ComponentT<MeshRenderer>
{
public:
    static constexpr const char* TYPE = "MeshRenderer";
    // Material resource paths, loaded on first use; `materials` wins where set by code.
    std::vector<std::string> materialPaths;
    std::vector<MaterialPtr> materials;
    Color color; // tint used when no material is set
    bool castShadows = true;

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    // The first material, created from `color` when there is none.
    MaterialPtr SharedMaterial();
    void SetSharedMaterial(MaterialPtr m);
};

enum class CameraClear
{
    Skybox = 0,
    SolidColor = 1,
    Depth = 2,
    Nothing = 3
};

// A perspective camera. Screen points are in pixels with the origin at the bottom left and z the
// distance from the camera, as the input reports them.
class Camera : public ComponentT<Camera>
{
public:
    static constexpr const char* TYPE = "Camera";
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor{0.5f, 0.7f, 0.9f, 1.0f};
    int depth = 0; // higher draws later
    bool depthTexture = false;

    void Fields(FieldVisitor& v) override;
    // The screen's size in pixels (the camera renders full screen).
    static float PixelWidth();
    static float PixelHeight();
    float Aspect() const { return PixelWidth() / PixelHeight(); }
    Matrix4x4 Projection() const;
    Matrix4x4 View() const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The highest-depth enabled camera of the current world, or null.
    static Camera* Main();
};

enum class LightKind
{
    Directional = 0,
    Point = 1
};

class Light : public ComponentT<Light>
{
public:
    static constexpr const char* TYPE = "Light";
    LightKind kind = LightKind::Directional;
    Color color;
    float intensity = 1.0f;
    float range = 10.0f;
    void Fields(FieldVisitor& v) override;
};

// Triggers of a state machine of named animations; the current state is what a renderer poses.
class Animator : public ComponentT<Animator>
{
public:
    static constexpr const char* TYPE = "Animator";
    std::string state = "idle";
    float speed = 1.0f;
    float stateTime = 0.0f; // seconds in the current state, advanced by game time
    void Fields(FieldVisitor& v) override;
    // Switches to the named state (trace "anim").
    void SetTrigger(const std::string& trigger);
};

// A particle emitter: start colour and bursts; the renderer simulates the particles.
class ParticleEmitter : public ComponentT<ParticleEmitter>
{
public:
    static constexpr const char* TYPE = "ParticleEmitter";
    Color startColor;
    int burstCount = 12;
    float startSpeed = 3.0f;
    float lifetime = 0.6f;
    float startSize = 0.25f;
    bool playOnEnable = true;
    bool playing = false;
    double playStartTime = 0.0;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void Play();
    void Stop() { playing = false; }
};

// Text drawn in the 3D scene (the finish stage's multiplier).
class Text3D : public ComponentT<Text3D>
{
public:
    static constexpr const char* TYPE = "Text3D";
    std::string text;
    Color color;
    float size = 1.0f;
    void Fields(FieldVisitor& v) override;
};

enum class FogMode
{
    Linear = 0,             // from fogStartDistance to fogEndDistance
    Exponential = 1,        // 1 - exp(-density * distance)
    ExponentialSquared = 2, // 1 - exp(-(density * distance)^2)
};

// Scene-wide look: fog and ambient light, one per world.
struct RenderSettings
{
    bool fog = true;
    Color fogColor{0.75f, 0.85f, 0.95f, 1.0f};
    FogMode fogMode = FogMode::Linear;
    float fogDensity = 0.01f;
    float fogStartDistance = 80.0f;
    float fogEndDistance = 150.0f;
    Color ambientLight{0.5f, 0.5f, 0.55f, 1.0f};

    static RenderSettings& Current();
};
} // namespace sq
