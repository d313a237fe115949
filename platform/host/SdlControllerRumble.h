#pragma once
// Rumble on the first attached game controller (SDL2), or on the first one of a given name. A
// controller plugged in later is found on the next Start; without one every Start answers false.

#include "platform/host/Rumble.h"

#include <string>

struct _SDL_GameController;

namespace sq
{
class SdlControllerRumble : public Rumble
{
public:
    // An empty name takes any game controller.
    explicit SdlControllerRumble(std::string onlyNamed = {});
    ~SdlControllerRumble() override;
    SdlControllerRumble(const SdlControllerRumble&) = delete;
    SdlControllerRumble& operator=(const SdlControllerRumble&) = delete;

    bool Start(float strength, uint32_t ms) override;
    void Stop() override;

private:
    bool Open();

    std::string m_onlyNamed;
    bool m_subsystem = false;
    _SDL_GameController* m_controller = nullptr;
};
} // namespace sq
