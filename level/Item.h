#pragma once
// A placeholder element kind with no behaviour. Set-up and contacts are reported as errors (with
// the object's path) and otherwise ignored, so a level that still carries one keeps running.

#include "level/Element.h"

class Item : public sq::ComponentT<Item, Element>
{
public:
    static constexpr const char* TYPE = "Item";

    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
};
