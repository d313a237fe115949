#pragma once
// The base of drawn widgets (text, picture): a colour and whether the pointer can hit it. A hit on
// a graphic goes to the nearest button at or above it; a graphic that belongs to no button still
// stops the pointer (a panel over the buttons behind it).

#include "platform/scene/Component.h"

namespace sq
{
class UIGraphic : public ComponentKind<UIGraphic>
{
public:
    Color color;
    bool raycastTarget = true;

    // Called once when the object first becomes active; gives the object a rectangle.
    void Awake() override;

protected:
    void GraphicFields(FieldVisitor& v);
    // Logs a bad template value with the object's path.
    void WarnField(const char* field, const std::string& what) const;
};
} // namespace sq
