/*
 * Registers the shadow component and exposes its settings by name to a FieldVisitor; no drawing
 * happens here.
 */
#include "platform/render/DropShadow.h"

#include "platform/template/ComponentRegistry.h"

namespace sq
{
SQ_REGISTER_COMPONENT(DropShadow)

void DropShadow::Fields(FieldVisitor& v)
{
    v.Field("radius", radius);
    v.Field("opacity", opacity);
    v.Field("fadeHeight", fadeHeight);
    v.Field("groundLevels", groundLevels);
}
} // namespace sq
