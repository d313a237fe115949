#pragma once
// A 3D model shown inside a UI rectangle: the mesh renderers below this object (a skin a screen
// instantiates here, or the template named by `model`) are drawn by the renderer in the UI pass,
// fitted into the rectangle, turning about the vertical, lit, and depth-tested against themselves
// only. The world's cameras never draw them: everything below is kept on the UI layer.

#include "platform/scene/Component.h"

#include <string>

namespace sq
{
class UIModel : public ComponentT<UIModel>
{
public:
    static constexpr const char* TYPE = "UIModel";
    // The layer of objects drawn only by the UI (the game's UI layer).
    static constexpr int UI_LAYER = 5;

    std::string model;               // a template path instantiated below on show; empty: use the children
    float spin = 40.0f;              // degrees per second about the vertical
    Vector3 tilt{12.0f, 0.0f, 0.0f}; // Euler degrees applied over the spin
    float fill = 0.85f;              // the fraction of the rectangle's short side the model spans
    float yaw = 0.0f;                // the turn at time zero, degrees (0: facing the player)

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;

    // Replaces the instantiated model with the template at `path` (empty: none).
    void SetModel(const std::string& path);
    // Puts every object below on the UI layer (call after adding a model by hand).
    void KeepOnUiLayer();
    // The turn about the vertical now, degrees.
    float YawAt(double seconds) const { return yaw + static_cast<float>(seconds) * spin; }

private:
    Ref<SceneObject> m_instance;
    std::string m_shown;
};
} // namespace sq
