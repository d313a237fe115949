/*
 * Refreshes the positions of carried elements and measures how far the group reaches.
 */
#include "level/GroupElement.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"

#include <vector>

SQ_REGISTER_COMPONENT(GroupElement)

void GroupElement::Init()
{
    for (Element* e : Object()->GetComponentsInChildren<Element>())
        e->UpdatePosition();
}

float GroupElement::GetLength() const
{
    std::vector<Element*> carried;
    Object()->GetComponentsInChildren(carried);
    // This is the last element in hierarchy order, not the largest distance found.
    return carried.empty() ? Position() : carried.back()->Position();
}
