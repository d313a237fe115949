/*
 * Runs a game controller's motors through SDL, opening the device only when a Start needs it.
 * Start goes through Open, which keeps an attached controller and otherwise searches again, while
 * Stop acts just on one already open. The subsystem flag set at construction gates the search and
 * decides whether the destructor gives the subsystem back.
 */
#include "platform/host/SdlControllerRumble.h"

#include "platform/core/Log.h"

#include <SDL.h>
#include <algorithm>
#include <string>
#include <utility>

namespace sq
{
SdlControllerRumble::SdlControllerRumble(std::string onlyNamed) : m_onlyNamed(std::move(onlyNamed))
{
    m_subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_subsystem) Log::Warning(std::string("Controller rumble unavailable: ") + SDL_GetError());
}

SdlControllerRumble::~SdlControllerRumble()
{
    if (m_controller) SDL_GameControllerClose(m_controller);
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlControllerRumble::Open()
{
    if (!m_subsystem) return false;
    if (m_controller && SDL_GameControllerGetAttached(m_controller)) return true;
    // An unplugged device leaves a dead handle; it must be cleared, because the search below runs
    // only while m_controller is null.
    if (m_controller)
    {
        SDL_GameControllerClose(m_controller);
        m_controller = nullptr;
    }
    // Device arrivals are only noticed when events are pumped; the window does that every frame.
    for (int i = 0, n = SDL_NumJoysticks(); i < n && !m_controller; ++i)
    {
        if (!SDL_IsGameController(i)) continue;
        const char* name = SDL_GameControllerNameForIndex(i);
        if (!m_onlyNamed.empty() && (!name || m_onlyNamed != name)) continue;
        m_controller = SDL_GameControllerOpen(i);
    }
    return m_controller != nullptr;
}

bool SdlControllerRumble::Start(float strength, uint32_t ms)
{
    if (!Open()) return false;
    // Clamped before the cast, since converting an out-of-range float to Uint16 is undefined; 0.5
    // gives 32767.
    auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
    return SDL_GameControllerRumble(m_controller, level, level, ms) == 0;
}

void SdlControllerRumble::Stop()
{
    if (m_controller) SDL_GameControllerRumble(m_controller, 0, 0, 0);
}
} // namespace sq
