/*
 * Exposes the skin's tint and bubble object as named template fields.
 */
#include "player/SkinModel.h"

#include "platform/template/ComponentRegistry.h"

SQ_REGISTER_COMPONENT(SkinModel)

void SkinModel::Fields(sq::FieldVisitor& v)
{
    v.Field("mainColor", mainColor);
    v.Field("bubble", bubble);
}
