#pragma once
// Plays headless runs: presses the start control, steers, and collects on the result screen.
// "none" keeps the centre line. "steer" reads the road ahead and holds the arrow keys towards the
// lane that promises most: pickups, growth gates and balloon centres draw it, obstacles, shrinking
// gates and strong blocks push it away.

#include <string>
#include <vector>

namespace sq
{
class World;
class InputState;
class Transform;
class TriggerVolume;
} // namespace sq

class Gameplay;

class Bot
{
public:
    static constexpr float LANE_LIMIT = 2.6f;
    static constexpr float LOOK_AHEAD = 22.0f;

    explicit Bot(std::string kind) : m_kind(std::move(kind)) {}
    const std::string& Kind() const { return m_kind; }
    // Called before each frame with that frame's input.
    void Step(sq::World& world, sq::InputState& input);
    // The kinds `--bot` accepts.
    static const std::vector<std::string>& Kinds();

    // The sideways offset the steering bot heads for, from what lies ahead of the character.
    float ChooseLane(Gameplay& game, float currentLane);

private:
    void Steer(Gameplay* game, sq::InputState& input);
    void Hold(sq::InputState& input, int direction);

    std::string m_kind;
    long m_homeSeenFrame = -1;
    long m_resultSeenFrame = -1;
    int m_held = 0; // -1 left, +1 right, 0 none
    std::vector<sq::TriggerVolume*> m_volumes;
    std::vector<float> m_scores;
};
