#pragma once
// A text label: the string, its font resource and size in canvas units, colour and alignment
// inside the rectangle. Text too big for its rectangle shrinks down to minFontSize; an outline or a
// shadow keeps white text readable over pale scenery.

#include "platform/ui/UIGraphic.h"

#include <algorithm>
#include <string>

namespace sq
{
enum class UITextAlign
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

class UIText : public ComponentT<UIText, UIGraphic>
{
public:
    static constexpr const char* TYPE = "UIText";
    static constexpr int DEFAULT_FONT_SIZE = 36;

    std::string text;
    std::string font; // resource path; empty for the default font
    int fontSize = DEFAULT_FONT_SIZE;
    UITextAlign alignment = UITextAlign::MiddleCenter;
    int minFontSize = -1; // -1: half of fontSize
    float outline = 0.0f; // canvas units
    Color outlineColor{0.118f, 0.133f, 0.278f, 1.0f};
    Vector2 shadow{0.0f, 0.0f}; // offset in canvas units; zero for none
    Color shadowColor{0.063f, 0.071f, 0.165f, 0.4f};

    // The smallest size the text may shrink to.
    int MinFontSize() const { return minFontSize < 0 ? (fontSize + 1) / 2 : std::min(minFontSize, fontSize); }

    void Fields(FieldVisitor& v) override;
    // Called once when first active: replaces a bad alignment or font size with the default.
    void Awake() override;
};
} // namespace sq
