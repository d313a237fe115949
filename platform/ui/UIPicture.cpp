#include "platform/ui/UIPicture.h"

#include "platform/template/ComponentRegistry.h"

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
    v.Field("fillAmount", m_fillAmount);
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
    m_fillAmount = std::isnan(amount) ? 0.0f : Clamp01(amount);
}
} // namespace sq
