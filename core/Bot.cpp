/*
 * Taps Start on the Home screen in a player's place: while the level is ready, in its Init state
 * and Home is loaded, Step counts frames and then clicks.
 */
#include "core/Bot.h"

#include "core/Gameplay.h"
#include "platform/scene/World.h"
#include "platform/ui/UISystem.h"

void Bot::Step(sq::World& world, sq::InputState& input)
{
    (void)input;
    // A player looks at the Home screen for a moment before tapping.
    constexpr long HOME_PAUSE_FRAMES = 30;
    Gameplay* game = Gameplay::Instance;
    if (!game || !game->LevelReady() || game->States().CurrentStateKey() != Gameplay::GameState::Init)
    {
        // Forgets the count, so the next visit waits the full pause again.
        m_homeSeenFrame = -1;
        return;
    }
    if (!world.IsSceneLoaded("Home"))
        return;
    long frame = static_cast<long>(world.time.frameCount);
    if (m_homeSeenFrame < 0)
        m_homeSeenFrame = frame;
    // Home first seen at frame 100 is clicked at 130, and on each later step until the state
    // changes.
    if (frame - m_homeSeenFrame >= HOME_PAUSE_FRAMES)
        sq::UISystem::ClickByPath(world, "Home/Start");
}
