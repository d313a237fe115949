#pragma once
// Lives for the whole process: sets the frame-rate target and starts the services.

#include "platform/scene/Component.h"
#include "platform/scene/PerWorld.h"

class GameManager : public sq::ComponentT<GameManager>
{
public:
    static constexpr const char* TYPE = "GameManager";
    static inline const sq::PerWorld<bool> Initialized{false};
    void Awake() override;
};
