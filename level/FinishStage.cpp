/*
 * Only registers the component; its behaviour is inline in the header.
 */
#include "level/FinishStage.h"

#include "platform/template/ComponentRegistry.h"

SQ_REGISTER_COMPONENT(FinishStage)
