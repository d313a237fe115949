/*
 * Awake registers this component's object with the world as one that scene loads keep.
 */
#include "core/DontDestroy.h"

#include "platform/template/ComponentRegistry.h"

SQ_REGISTER_COMPONENT(DontDestroy)

void DontDestroy::Awake()
{
    world().DontDestroyOnLoad(Object());
}
