/*
 * Loads a picture's settings and brings them into range before they are used. Fields exchanges the
 * values with the visitor and Awake, after the base class, replaces bad ones with defaults and
 * logs a warning for each. The fill amount is kept in range by its setter instead, which Fields
 * calls as well.
 */
#include "platform/ui/UIPicture.h"

#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIIcons.h"

#include <cmath>

namespace sq
{
SQ_REGISTER_COMPONENT(UIPicture)

void UIPicture::Fields(FieldVisitor& v)
{
    GraphicFields(v);
    v.Field("sprite", sprite);
    v.Field("fillMethod", fillMethod);
    v.Field("fillOrigin", fillOrigin);
    v.Field("fillClockwise", fillClockwise);
    v.Field("icon", icon);
    v.Field("cornerRadius", cornerRadius);
    v.Field("outline", outline);
    v.Field("outlineColor", outlineColor);
    v.Field("shadow", shadow);
    v.Field("shadowOffset", shadowOffset);
    v.Field("shadowColor", shadowColor);
    v.Field("fillAmount", m_fillAmount);
    // The visitor may have written m_fillAmount directly, so it goes through the setter to be
    // clamped.
    SetFillAmount(m_fillAmount);
}

void UIPicture::Awake()
{
    UIGraphic::Awake();
    int m = static_cast<int>(fillMethod);
    if (m < 0 || m > static_cast<int>(UIFillMethod::Radial360))
    {
        WarnField("fillMethod", std::to_string(m) + " is not 0..2; using 0 (horizontal)");
        fillMethod = UIFillMethod::Horizontal;
    }
    auto nonNegative = [this](const char* field, float& v)
    {
        // NaN fails this comparison too and becomes 0.
        if (v >= 0.0f) return;
        WarnField(field, std::to_string(v) + " is negative; using 0");
        v = 0.0f;
    };
    nonNegative("cornerRadius", cornerRadius);
    nonNegative("outline", outline);
    nonNegative("shadow", shadow);
    if (!icon.empty())
    {
        const UIIcons* atlas = UIIcons::Get(world().resources());
        if (!atlas || !atlas->icons.count(icon))
        {
            WarnField("icon", "no icon \"" + icon + "\" in " + UIIcons::PATH + "; drawn as a plain picture");
            icon.clear();
        }
    }
    // Depends on fillMethod, so it must come after that field has been repaired: a radial fill
    // starts at one of four sides, a straight one at either of two ends.
    int maxOrigin = fillMethod == UIFillMethod::Radial360 ? 3 : 1;
    if (fillOrigin < 0 || fillOrigin > maxOrigin)
    {
        WarnField("fillOrigin",
                  std::to_string(fillOrigin) + " is not 0.." + std::to_string(maxOrigin) + "; using 0");
        fillOrigin = 0;
    }
}

void UIPicture::SetFillAmount(float amount)
{
    // NaN is handled apart from the clamp and counts as an empty fill.
    m_fillAmount = std::isnan(amount) ? 0.0f : Clamp01(amount);
}
} // namespace sq
