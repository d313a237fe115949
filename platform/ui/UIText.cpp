/*
 * Names the label's fields to a visitor and repairs bad ones in Awake, so that LayoutText can
 * split the alignment into row and column and start from a positive font size.
 */
#include "platform/ui/UIText.h"

#include "platform/template/ComponentRegistry.h"

namespace sq
{
SQ_REGISTER_COMPONENT(UIText)

void UIText::Fields(FieldVisitor& v)
{
    GraphicFields(v);
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    v.Field("alignment", alignment);
    v.Field("minFontSize", minFontSize);
    v.Field("outline", outline);
    v.Field("outlineColor", outlineColor);
    v.Field("shadow", shadow);
    v.Field("shadowColor", shadowColor);
}

void UIText::Awake()
{
    UIGraphic::Awake();
    // The enum can hold a number that none of its names has, so the range is checked as an int.
    int a = static_cast<int>(alignment);
    if (a < 0 || a > static_cast<int>(UITextAlign::LowerRight))
    {
        WarnField("alignment", std::to_string(a) + " is not 0..8; using 4 (middle centre)");
        alignment = UITextAlign::MiddleCenter;
    }
    if (fontSize <= 0)
    {
        WarnField("fontSize",
                  std::to_string(fontSize) + " is not positive; using " + std::to_string(DEFAULT_FONT_SIZE));
        fontSize = DEFAULT_FONT_SIZE;
    }
    // Negated so that NaN is replaced as well.
    if (!(outline >= 0.0f))
    {
        WarnField("outline", "must not be negative; using 0");
        outline = 0.0f;
    }
}
} // namespace sq
