/*
 * Registers the component and maps its three members to data keys of the same names.
 */
#include "level/ElementInfo.h"

#include "platform/template/ComponentRegistry.h"

SQ_REGISTER_COMPONENT(ElementInfo)

void ElementInfo::Fields(sq::FieldVisitor& v)
{
    v.Field("id", id);
    v.Field("difficulty", difficulty);
    v.Field("rate", rate);
}
