#pragma once
// A soft round shadow drawn on the ground under an object. The ground is the x-z plane through the
// origin of the ancestor `groundLevels` up (1: the parent), so an object lifted above it (a jump)
// leaves its shadow on the ground, smaller and fainter the higher it goes. It grows with the
// object's scale.

#include "platform/scene/Component.h"

namespace sq
{
class DropShadow : public ComponentT<DropShadow>
{
public:
    static constexpr const char* TYPE = "DropShadow";
    float radius = 0.6f;     // at rest on the ground, in the parent's units
    float opacity = 0.35f;   // darkness at the centre
    float fadeHeight = 3.0f; // the shadow is gone at this height above the ground
    int groundLevels = 1;

    void Fields(FieldVisitor& v) override;
};
} // namespace sq
