/*
 * Looks for one known screen at a time and taps its buttons through Click, in a fixed order:
 * result, reward skin, chest room, then Home. A branch that finds its screen returns, so later
 * ones wait until it is gone. Track ties the timers to the screen in view; reading time, advert
 * patience and tap gaps are measured from them in unscaled time, while the Home pause counts
 * frames.
 */
#include "run/ScreenPilot.h"

#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISystem.h"
#include "profile/Profile.h"
#include "run/Gameplay.h"
#include "screens/ChestRoom.h"
#include "screens/ResultScene.h"
#include "screens/RewardSkin.h"

using namespace sq;

namespace
{
bool Ready(UIButton* b)
{
    return b && !b->ClickBlocker();
}

template <class T> T* ScreenOf(World& world, const char* scene)
{
    if (!world.IsSceneLoaded(scene)) return nullptr;
    // The search covers the whole world, so the scene name decides which component of this type
    // counts.
    for (T* t : world.FindObjectsOfType<T>())
        if (t->Object()->GetScene() && t->Object()->GetScene()->Name() == scene) return t;
    return nullptr;
}
} // namespace

void ScreenPilot::Track(Component* screen, double now)
{
    // Called on each step, so the same screen must keep its timers; otherwise its reading time
    // would start over and never run out.
    if (m_screen.Get() == screen) return;
    m_screen.Reset(screen);
    m_seenAt = now;
    m_advertAt = -1.0;
    m_lastTap = -1.0;
}

void ScreenPilot::Step(World& world)
{
    // A player looks at the Home screen for a moment before tapping.
    constexpr long HOME_PAUSE_FRAMES = 30;
    if (m_busy && m_busy())
    {
        // Both marks are dropped so that reading and the Home pause start afresh once the script
        // is done.
        m_homeSeenFrame = -1;
        m_screen.Reset();
        return;
    }
    const long frame = static_cast<long>(world.time.frameCount);
    const double now = world.time.unscaledTime;

    if (ResultScene* result = ScreenOf<ResultScene>(world, "Result"))
    {
        Track(result, now);
        // The collect button gates the x5 offer too: while it is blocked, neither is tapped.
        if (result->Leaving() || now - m_seenAt < READ_SECONDS || !Ready(result->gemButton.Get())) return;
        // The x5 offer first; when its advert has not paid after a while, plain collect.
        if (m_advertAt < 0.0 && Ready(result->xGemButton.Get()))
        {
            // Stamped before the click, which limits the advert to one try per screen.
            m_advertAt = now;
            result->xGemButton->Click();
            return;
        }
        // An offer that was never ready leaves the mark negative, and collect is tapped at once.
        // After an advert tapped at 10.0, collect follows from 14.5 on.
        if (m_advertAt < 0.0 || now - m_advertAt >= ADVERT_PATIENCE_SECONDS) result->gemButton->Click();
        return;
    }
    if (RewardSkin* reward = ScreenOf<RewardSkin>(world, "RewardSkin"))
    {
        Track(reward, now);
        if (reward->Leaving() || now - m_seenAt < READ_SECONDS) return;
        if (m_advertAt < 0.0 && Ready(reward->claimButton.Get()))
        {
            m_advertAt = now;
            reward->claimButton->Click();
            return;
        }
        if ((m_advertAt < 0.0 || now - m_advertAt >= ADVERT_PATIENCE_SECONDS) &&
            Ready(reward->skipButton.Get()))
            reward->skipButton->Click();
        return;
    }
    if (ChestRoom* room = ScreenOf<ChestRoom>(world, "ChestRoom"))
    {
        Track(room, now);
        if (room->Leaving() || now - m_seenAt < READ_SECONDS) return;
        if (m_lastTap >= 0.0 && now - m_lastTap < CHEST_SECONDS) return;
        Profile* p = Profile::Instance();
        if (p && p->KeyAmount() > 0)
        {
            for (const Ref<ChestItemView>& chest : room->chests)
            {
                UIButton* b = chest ? chest->Object()->GetComponent<UIButton>() : nullptr;
                if (!Ready(b) || chest->Opened()) continue;
                m_lastTap = now;
                b->Click();
                return;
            }
        }
        // Reached when the keys are gone or no chest can be tapped. With the last chest opened at
        // 20.0, the room is closed from 21.0 on.
        if (m_lastTap >= 0.0 && now - m_lastTap < PRIZE_LOOK_SECONDS) return;
        if (Ready(room->closeButton.Get()))
        {
            m_lastTap = now;
            room->closeButton->Click();
        }
        return;
    }
    // None of the three screens is up; forgetting the last one gives it a new reading time if it
    // opens again.
    m_screen.Reset();

    Gameplay* game = Gameplay::Instance;
    if (!game || !game->LevelReady() || game->States().CurrentStateKey() != Gameplay::GameState::Init)
    {
        m_homeSeenFrame = -1;
        return;
    }
    if (!world.IsSceneLoaded("Home")) return;
    if (m_homeSeenFrame < 0) m_homeSeenFrame = frame;
    // Home first seen at frame 100 is tapped from frame 130, and again on each step until the game
    // leaves Init.
    if (frame - m_homeSeenFrame >= HOME_PAUSE_FRAMES) UISystem::ClickByPath(world, "Home/StartButton");
}
