#pragma once
// A container that carries other elements: their distances count from the group's own, so a whole
// pattern moves along the road by changing one number.

#include "level/Element.h"

class GroupElement : public sq::ComponentT<GroupElement, Element>
{
public:
    static constexpr const char* TYPE = "GroupElement";

    // Links every active element of the group (itself first) to its group and section.
    void Init() override;
    void OnHit(IPlayerCollider& collider) override {}

    // Distance of the group's last active element from the section start.
    float GetLength() const;
};
