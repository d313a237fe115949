#pragma once
// A picture: a sprite resource drawn over the rectangle, tinted by its colour, and drawn only in
// part when fillAmount is below 1 (progress bars: horizontal, vertical or radial fill).

#include "platform/ui/UIGraphic.h"

#include <string>

namespace sq
{
enum class UIFillMethod
{
    Horizontal = 0,
    Vertical = 1,
    Radial360 = 2,
};

class UIPicture : public ComponentT<UIPicture, UIGraphic>
{
public:
    static constexpr const char* TYPE = "UIPicture";

    std::string sprite; // resource path; empty draws the plain colour
    UIFillMethod fillMethod = UIFillMethod::Horizontal;
    // Where the fill starts: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom,
    // 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true; // radial only

    void Fields(FieldVisitor& v) override;
    // Called once when first active: replaces a bad fill method or origin with the default.
    void Awake() override;

    float FillAmount() const { return m_fillAmount; }
    // Clamped to 0..1.
    void SetFillAmount(float amount);

private:
    float m_fillAmount = 1.0f;
};
} // namespace sq
