/*
 * Pushes a look's fog into the shared render settings and copies camera and light values from
 * reference objects found below the component. Waking applies the fog and the camera, while the
 * light copy waits for a caller that supplies the light. Each copy is a single assignment, so
 * later edits to a field or reference show up only after another call.
 */
#include "level/EnvironmentSettings.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"

using namespace sq;

SQ_REGISTER_COMPONENT(EnvironmentSettings)

void EnvironmentSettings::Fields(FieldVisitor& v)
{
    v.Field("fog", fog);
    v.Field("fogColor", fogColor);
    v.Field("fogMode", fogMode);
    v.Field("fogStart", fogStart);
    v.Field("fogEnd", fogEnd);
    v.Field("fogDensity", fogDensity);
    v.Field("overrideCanmeraSettings", overrideCanmeraSettings);
    v.Field("cameraConfig", cameraConfig);
    v.Field("overrideLightSettings", overrideLightSettings);
    v.Field("lightConfig", lightConfig);
}

void EnvironmentSettings::Awake()
{
    ApplyFog();
    ApplyCameraSettings();
}

void EnvironmentSettings::ApplyFog()
{
    RenderSettings& rs = RenderSettings::Current();
    rs.fog = fog;
    rs.fogMode = fogMode;
    rs.fogDensity = fogDensity;
    rs.fogStartDistance = fogStart;
    rs.fogEndDistance = fogEnd;
    rs.fogColor = fogColor;
}

void EnvironmentSettings::ApplyCameraSettings(Camera* cam)
{
    if (!overrideCanmeraSettings) return;
    // The lookup replaces whatever the field held, so the reference is the camera found below this
    // object.
    cameraConfig = Object()->GetComponentInChildren<Camera>(true);
    if (!cam) cam = Camera::Main();
    Camera* reference = cameraConfig.Get();
    // The main camera may itself be the one found below; it then keeps its values.
    if (!cam || !reference || cam == reference) return;
    // Position is copied in world space but rotation relative to the parent, so the target's own
    // parent rotation still applies.
    cam->transform().SetPosition(reference->transform().Position());
    cam->transform().SetLocalRotation(reference->transform().LocalRotation());
    cam->clearFlags = reference->clearFlags;
    cam->backgroundColor = reference->backgroundColor;
    cam->fieldOfView = reference->fieldOfView;
    cam->nearClipPlane = reference->nearClipPlane;
    cam->farClipPlane = reference->farClipPlane;
}

void EnvironmentSettings::ApplyLightSettings(Light* light)
{
    if (!overrideLightSettings || !light) return;
    lightConfig = Object()->GetComponentInChildren<Light>(true);
    const Light* reference = lightConfig.Get();
    if (!reference || reference == light) return;
    light->transform().SetLocalRotation(reference->transform().LocalRotation());
    light->color = reference->color;
    light->intensity = reference->intensity;
}
