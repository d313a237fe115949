#pragma once
// Takes the screens between runs the ordinary way a player does: starts from Home; on the result
// screen tries the x5 advert and collects when it does not pay; on the reward skin screen claims
// through the advert and skips when it does not pay; in the chest room opens chests until the keys
// are gone, then leaves. The steering bots own one; it never touches the road.

#include "platform/scene/Ref.h"

#include <functional>

namespace sq
{
class World;
class Component;
} // namespace sq

class ScreenPilot
{
public:
    // A player reads a screen for a moment before tapping.
    static constexpr double READ_SECONDS = 0.5;
    // How long an advert is given to pay before the pilot takes the other way.
    static constexpr double ADVERT_PATIENCE_SECONDS = 4.5;
    static constexpr double CHEST_SECONDS = 0.5;
    // A look at what the last chest held before leaving the room.
    static constexpr double PRIZE_LOOK_SECONDS = 1.0;

    // Called before each frame, after steering.
    void Step(sq::World& world);
    // While this answers true (a script still has actions) the screens are left alone.
    void YieldWhile(std::function<bool()> busy) { m_busy = std::move(busy); }

private:
    // A fresh screen restarts the pilot's reading of it.
    void Track(sq::Component* screen, double now);

    std::function<bool()> m_busy;
    long m_homeSeenFrame = -1;
    sq::Ref<sq::Component> m_screen;
    double m_seenAt = 0.0;
    double m_advertAt = -1.0;
    double m_lastTap = -1.0;
};
