/*
 * Puts unusable timing and scale values right in Awake, then starts the chosen pop and fade at
 * each OnEnable. OnEnable passes the fields to UIAnim as they stand, so it relies on Awake having
 * run first.
 */
#include "platform/ui/UIShowAnimation.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIAnim.h"

namespace sq
{
SQ_REGISTER_COMPONENT(UIShowAnimation)

void UIShowAnimation::Fields(FieldVisitor& v)
{
    v.Field("pop", pop);
    v.Field("fade", fade);
    v.Field("duration", duration);
    v.Field("delay", delay);
    v.Field("scale", scale);
}

void UIShowAnimation::Awake()
{
    auto check = [this](const char* field, float& value, float fallback, bool positive)
    {
        // Zero passes for duration and delay but not for scale. NaN fails both comparisons, so it
        // gets the fallback too.
        if (positive ? value > 0.0f : value >= 0.0f) return;
        Log::Warning("UIShowAnimation on '" + Object()->Path() + "': " + field + " " + std::to_string(value) +
                     " is out of range; using " + std::to_string(fallback));
        value = fallback;
    };
    check("duration", duration, 0.35f, false);
    check("delay", delay, 0.0f, false);
    check("scale", scale, 1.0f, true);
}

void UIShowAnimation::OnEnable()
{
    if (pop) UIAnim::PopIn(*Object(), duration, delay, scale);
    if (fade) UIAnim::FadeIn(*Object(), duration, delay);
}
} // namespace sq
