#include "run/Bot.h"

#include "platform/scene/World.h"
#include "platform/ui/UISystem.h"
#include "run/Gameplay.h"

void Bot::Step(sq::World& world, sq::InputState& input)
{
    (void)input;
    // A player looks at the Home screen for a moment before tapping.
    constexpr long HOME_PAUSE_FRAMES = 30;
    // The collect control appears after two seconds.
    constexpr long RESULT_PAUSE_FRAMES = 150;
    long frame = static_cast<long>(world.time.frameCount);
    // On the result screen the ordinary way on is to collect the gems.
    if (world.IsSceneLoaded("Result"))
    {
        if (m_resultSeenFrame < 0) m_resultSeenFrame = frame;
        if (frame - m_resultSeenFrame == RESULT_PAUSE_FRAMES)
            sq::UISystem::ClickByPath(world, "Result/Collect");
        return;
    }
    m_resultSeenFrame = -1;
    Gameplay* game = Gameplay::Instance;
    if (!game || !game->LevelReady() || game->States().CurrentStateKey() != Gameplay::GameState::Init)
    {
        m_homeSeenFrame = -1;
        return;
    }
    if (!world.IsSceneLoaded("Home")) return;
    if (m_homeSeenFrame < 0) m_homeSeenFrame = frame;
    if (frame - m_homeSeenFrame >= HOME_PAUSE_FRAMES) sq::UISystem::ClickByPath(world, "Home/Start");
}
