/*
 * Shows toasts through the host's Java-side objects and supplies small scene and random helpers.
 * Toast goes through InitPlugin first, which fills the activity, plug-in and host generation kept
 * per world, and Toast does nothing while these are not ready. The remaining functions share no
 * state with it.
 */
#include "services/Utils.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

using namespace sq;

namespace vastrel
{
void Utils::Reset()
{
    PluginReady = false;
    activity = {};
    plugin = {};
}

void Utils::InitPlugin()
{
    // A new host knows nothing of the old host's objects.
    if (PluginReady && hostGeneration != HostBridge::Generation()) Reset();
    if (PluginReady) return;
    HostBridge* host = HostBridge::Current();
    if (!host) return;
    activity = host->CurrentActivity();
    HostResult created = host->NewObject(PLUGIN_CLASS, {});
    if (!created.Object())
    {
        // Tried again with the next toast.
        Log::Warning("Utility plug-in unavailable: " + created.error);
        return;
    }
    // The ready flag is set last, so an earlier return leaves it false and the next toast repeats
    // the set-up.
    plugin = created.Object();
    hostGeneration = HostBridge::Generation();
    host->Call(plugin, "SetActivity", {activity.Value()});
    PluginReady = true;
}

void Utils::Toast(const std::string& message)
{
    InitPlugin();
    HostBridge* host = HostBridge::Current();
    if (!PluginReady || !host || !activity.Value()) return;
    HostObject toastClass = host->FindClass(TOAST_CLASS);
    if (!toastClass) return;
    HostObject shownOn = activity;
    // The task may run after Toast has returned, so it captures copies of the message and the
    // objects.
    HostTask show = [host, toastClass, shownOn, message]
    {
        HostResult toast = host->CallStatic(toastClass, "makeText", {shownOn, message, LENGTH_SHORT});
        if (toast.Object())
        {
            host->Call(toast.Object(), "show", {});
            host->Release(toast.Object());
        }
    };
    host->Call(activity, "runOnUiThread", {show});
}

void Utils::SetLayerRecursively(SceneObject* obj, int newLayer)
{
    if (!obj) return;
    obj->layer = newLayer;
    for (Transform* child : obj->transform.Children())
        SetLayerRecursively(child->Owner(), newLayer);
}

int Utils::RandomSign()
{
    // Maps a draw of 0 to -1 and of 1 to 1; zero cannot come out.
    return Random::RangeInclusive(0, 1) * 2 - 1;
}

Vector2 Utils::RandomWithinTriangle(const std::array<Vector2, 3>& triangle)
{
    float r1 = Random::Value();
    float r2 = Random::Value();
    // The root evens out density: r1 below 0.25 gives s below 0.5, a quarter of the draws for the
    // quarter of the area nearest the first point.
    float s = std::sqrt(r1);
    return (1.0f - s) * triangle[0] + s * (1.0f - r2) * triangle[1] + s * r2 * triangle[2];
}
} // namespace vastrel
