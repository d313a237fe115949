#pragma once
// A look's scene settings: fog, and optionally the camera and a light taken from reference objects
// placed below this component. The fog and camera are applied when the component first wakes.

#include "platform/render/Renderers.h"
#include "platform/scene/Component.h"

class EnvironmentSettings : public sq::ComponentT<EnvironmentSettings>
{
public:
    static constexpr const char* TYPE = "EnvironmentSettings";

    bool fog = false;
    sq::Color fogColor{0.0f, 0.0f, 0.0f, 0.0f};
    sq::FogMode fogMode = sq::FogMode::Linear;
    float fogStart = 50.0f;
    float fogEnd = 200.0f;
    float fogDensity = 0.004f;
    bool overrideCanmeraSettings = false;
    sq::Ref<sq::Camera> cameraConfig; // the reference camera, found below the component
    bool overrideLightSettings = false;
    sq::Ref<sq::Light> lightConfig; // the reference light, found below the component

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;

    // Copies the fog fields into the scene-wide render settings.
    void ApplyFog();
    // Only with overrideCanmeraSettings: `cam` (the main camera when null) takes the reference
    // camera's pose and projection. Nothing happens when either camera is missing.
    void ApplyCameraSettings(sq::Camera* cam = nullptr);
    // Only with overrideLightSettings and a light: it takes the reference light's rotation,
    // colour and intensity.
    void ApplyLightSettings(sq::Light* light);
};
