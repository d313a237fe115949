/*
 * Both element callbacks log an error and return normally, so the caller carries on with its other
 * elements.
 */
#include "level/Item.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"

SQ_REGISTER_COMPONENT(Item)

void Item::Init()
{
    sq::Log::Error("Item.Init is not implemented (" + Object()->Path() + ")");
}

void Item::OnHit(IPlayerCollider&)
{
    sq::Log::Error("Item.OnHit is not implemented (" + Object()->Path() + ")");
}
