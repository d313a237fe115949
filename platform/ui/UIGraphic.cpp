/*
 * Gives each drawn widget a rectangle on Awake, and offers derived classes helpers to visit the
 * shared fields and to log a bad value.
 */
#include "platform/ui/UIGraphic.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIRect.h"

namespace sq
{
void UIGraphic::Awake()
{
    UIRect::Require(*Object());
}

void UIGraphic::GraphicFields(FieldVisitor& v)
{
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

void UIGraphic::WarnField(const char* field, const std::string& what) const
{
    Log::Warning(std::string(TypeName()) + " on '" + Object()->Path() + "': " + field + ": " + what);
}
} // namespace sq
