#pragma once
// A picture: a sprite resource (or an icon of the UI atlas) drawn over the rectangle, tinted by its
// colour, and drawn only in part when fillAmount is below 1 (progress bars: horizontal, vertical or
// radial fill). Panels and buttons are plain-colour pictures with rounded corners, an outline and a
// soft drop shadow, all drawn by one distance-field shader at any size. Lengths are canvas units.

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
    std::string icon;          // a name of the icon atlas (UIIcons); drawn aspect kept, over sprite
    float cornerRadius = 0.0f; // clamped to half the short side
    float outline = 0.0f;
    Color outlineColor{0.118f, 0.133f, 0.278f, 1.0f};
    float shadow = 0.0f; // blur size of the drop shadow; 0 for none
    Vector2 shadowOffset{0.0f, -10.0f};
    Color shadowColor{0.063f, 0.071f, 0.165f, 0.4f};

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
