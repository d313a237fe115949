#pragma once
// A box trigger volume (centre and size in the object's local space). Contacts begin once per pair
// and are reported to every component of both objects through OnTriggerEnter.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

#include <cstdint>

namespace sq
{
class TriggerVolume : public ComponentT<TriggerVolume>
{
public:
    static constexpr const char* TYPE = "TriggerVolume";

    Vector3 center{0.0f};
    Vector3 size{1.0f};
    // Layers this volume may touch (bit per layer); also filtered by the physics layer matrix.
    uint32_t mask = 0xFFFFFFFFu;
    // Set on volumes that move on their own (the player's parts). Contacts are only sought for
    // pairs with at least one dynamic volume: static scenery never needs to touch static scenery.
    bool dynamic = false;

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // World-space box of this volume now.
    Bounds WorldBounds() const;
    int Layer() const;

private:
    friend class Physics;
    uint32_t m_id = 0;
};
} // namespace sq
