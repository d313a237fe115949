#pragma once
// Plays a pop-in and/or a fade-in each time its object is shown: the layout's way to animate a
// screen's panels and buttons without code.

#include "platform/scene/Component.h"

namespace sq
{
class UIShowAnimation : public ComponentT<UIShowAnimation>
{
public:
    static constexpr const char* TYPE = "UIShowAnimation";

    bool pop = true;
    bool fade = false;
    float duration = 0.35f;
    float delay = 0.0f;
    float scale = 1.0f; // the end scale of the pop

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
};
} // namespace sq
