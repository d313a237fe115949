#pragma once
// The plain finish's trigger: the first player part that touches it starts the landing.

#include "platform/scene/Component.h"

class WinTrigger : public sq::ComponentT<WinTrigger>
{
public:
    static constexpr const char* TYPE = "WinTrigger";
    int playerLayer = 9; // the layer of the colliders that may set it off

    void Fields(sq::FieldVisitor& v) override { v.Field("playerLayer", playerLayer); }
    void OnTriggerEnter(sq::TriggerVolume& other) override;
};
