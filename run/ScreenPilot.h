#pragma once
// Takes the screens between runs the ordinary way a player does: starts from Home, collects on the
// result screen. The steering bots own one; it never touches the road.

namespace sq
{
class World;
} // namespace sq

class ScreenPilot
{
public:
    // Called before each frame, after steering.
    void Step(sq::World& world);

private:
    long m_homeSeenFrame = -1;
    long m_resultSeenFrame = -1;
};
