/*
 * Registers the ElementInfo component; its field handling is in the header.
 */
#include "elements/ElementInfo.h"

#include "platform/template/ComponentRegistry.h"

SQ_REGISTER_COMPONENT(ElementInfo)
