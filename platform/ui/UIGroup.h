#pragma once
// Opacity and input switches for a whole subtree: alpha multiplies the alpha of everything below,
// a non-interactable group disables every button below, and a group that does not block raycasts
// lets the pointer through everything below.

#include "platform/scene/Component.h"

namespace sq
{
class SceneObject;

struct UIGroupState
{
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class UIGroup : public ComponentT<UIGroup>
{
public:
    static constexpr const char* TYPE = "UIGroup";

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    void Fields(FieldVisitor& v) override;

    // `state` with the enabled groups of `object` itself applied.
    static UIGroupState Apply(const SceneObject& object, UIGroupState state);
    // Every enabled group from the root down to `object`, inclusive.
    static UIGroupState StateOf(const SceneObject& object);
};
} // namespace sq
