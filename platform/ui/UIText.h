#pragma once
// A text label: the string, its font resource and size in canvas units, colour and alignment
// inside the rectangle.

#include "platform/ui/UIGraphic.h"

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

    void Fields(FieldVisitor& v) override;
    // Called once when first active: replaces a bad alignment or font size with the default.
    void Awake() override;
};
} // namespace sq
