#pragma once
// The start control of the Home screen: a tap anywhere on its button starts the run.

#include "platform/scene/Component.h"

class TapToStart : public sq::ComponentT<TapToStart>
{
public:
    static constexpr const char* TYPE = "TapToStart";
    void Awake() override;
};
