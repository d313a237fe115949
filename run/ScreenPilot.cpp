#include "run/ScreenPilot.h"

#include "platform/scene/World.h"
#include "platform/ui/UISystem.h"
#include "run/Gameplay.h"

using namespace sq;

void ScreenPilot::Step(World& world)
{
    // A player looks at the Home screen for a moment before tapping.
    constexpr long HOME_PAUSE_FRAMES = 30;
    // The collect control appears after two seconds.
    constexpr long RESULT_PAUSE_FRAMES = 150;
    long frame = static_cast<long>(world.time.frameCount);
    Gameplay* game = Gameplay::Instance;
    // On the result screen the ordinary way on is to collect the gems.
    if (world.IsSceneLoaded("Result"))
    {
        if (m_resultSeenFrame < 0) m_resultSeenFrame = frame;
        if (frame - m_resultSeenFrame == RESULT_PAUSE_FRAMES) UISystem::ClickByPath(world, "Result/Collect");
        return;
    }
    m_resultSeenFrame = -1;
    if (!game || !game->LevelReady() || game->States().CurrentStateKey() != Gameplay::GameState::Init)
    {
        m_homeSeenFrame = -1;
        return;
    }
    if (!world.IsSceneLoaded("Home")) return;
    if (m_homeSeenFrame < 0) m_homeSeenFrame = frame;
    if (frame - m_homeSeenFrame >= HOME_PAUSE_FRAMES) UISystem::ClickByPath(world, "Home/Start");
}
