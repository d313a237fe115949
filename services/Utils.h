#pragma once
// Small utilities: an on-screen toast through the host activity, a recursive layer
// setter, and a few random and vector functions.

#include "platform/host/HostBridge.h"
#include "platform/math/Math.h"
#include "platform/scene/PerWorld.h"

#include <array>
#include <string>

namespace sq
{
class SceneObject;
}

namespace vastrel
{
class Utils
{
public:
    static constexpr const char* PLUGIN_CLASS = "com.pemrol27.utilslibrary.Utils";
    static constexpr const char* TOAST_CLASS = "android.widget.Toast";
    static constexpr int32_t LENGTH_SHORT = 0;

    // The plug-in and the activity it was given, held by the current world.
    static inline const sq::PerWorld<bool> PluginReady{false};
    static inline const sq::PerWorld<sq::HostObject> activity;
    static inline const sq::PerWorld<sq::HostObject> plugin;

    // Shows `message` briefly; the host shows it on its UI thread after this returns.
    static void Toast(const std::string& message);
    static void SetLayerRecursively(sq::SceneObject* obj, int newLayer);
    static int RandomSign();
    // Uniform inside the triangle of the three points.
    static sq::Vector2 RandomWithinTriangle(const std::array<sq::Vector2, 3>& triangle);
    static sq::Vector2 Vector3XZ(const sq::Vector3& v) { return {v.x, v.z}; }
    static bool MobilePlatform() { return true; }

    // Forgets the plug-in (a new host in tests).
    static void Reset();

private:
    static void InitPlugin();

    static inline const sq::PerWorld<uint64_t> hostGeneration{0}; // the host the plug-in was made on
};
} // namespace vastrel
