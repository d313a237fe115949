#pragma once
// Small behaviours for layouts: a camera-facing billboard, a marker that follows the pointer, a
// camera that renders its depth, and two marker components with no data and no behaviour.

#include "platform/scene/Component.h"

namespace sq
{
class Camera;
} // namespace sq

// Turns with the main camera every frame.
class BillboardObject : public sq::ComponentT<BillboardObject>
{
public:
    static constexpr const char* TYPE = "BillboardObject";
    BillboardObject() { UseUpdate(); }
    void Update() override;
};

// Keeps its marker at the pointer; the marker starts hidden.
class CustomCursor : public sq::ComponentT<CustomCursor>
{
public:
    static constexpr const char* TYPE = "CustomCursor";
    sq::Ref<sq::SceneObject> customCursor;
    CustomCursor() { UseUpdate(); }
    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
};

// Switches on the depth texture of the camera on its object.
class EnableDepth : public sq::ComponentT<EnableDepth>
{
public:
    static constexpr const char* TYPE = "EnableDepth";
    sq::Ref<sq::Camera> cam;
    void Start() override;
};

class ColorBlock : public sq::ComponentT<ColorBlock>
{
public:
    static constexpr const char* TYPE = "ColorBlock";
};

class ControlTutorial : public sq::ComponentT<ControlTutorial>
{
public:
    static constexpr const char* TYPE = "ControlTutorial";
};
