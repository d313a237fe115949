#pragma once
// Plays headless runs: presses the start control, steers, and collects on the result screen.
// "none" keeps the centre line. "steer" reads the road ahead and holds the arrow keys towards the
// lane that promises most: pickups, growth gates and balloon centres draw it, obstacles, shrinking
// gates and strong blocks push it away. "strong" reads further, knows every kind's hidden state
// and plans a whole path through what is ahead, with room to get there. "novice" plays as a new
// player does: it looks only a little way ahead and now and then, misjudges gates and blocks,
// and steers with drags that overshoot before they settle.

#include "platform/math/Math.h"
#include "run/ScreenPilot.h"

#include <random>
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
class Element;

class Bot
{
public:
    static constexpr float LANE_LIMIT = 2.6f;
    static constexpr float LOOK_AHEAD = 22.0f;
    static constexpr float STRONG_LOOK_AHEAD = 28.0f;
    static constexpr float NOVICE_LOOK_AHEAD = 11.0f;

    explicit Bot(std::string kind);
    const std::string& Kind() const { return m_kind; }
    // Called before each frame with that frame's input.
    void Step(sq::World& world, sq::InputState& input);
    // The bot's way through the screens between runs.
    ScreenPilot& Screens() { return m_screens; }
    // The kinds `--bot` accepts.
    static const std::vector<std::string>& Kinds();

    // Something on the road ahead as a bot judges it: a stretch of road, a band across it, and
    // what touching it is worth (negative: harmful).
    struct Mark
    {
        float nearAhead; // along the runner's forward axis
        float farAhead;
        float lateral; // centre of the band, from the runner's centre line
        float half;
        float weight;
        bool centreOnly; // only the blob's centre counts (strength blocks, balloon centres)
    };
    // What lies within `lookahead` in front of the character, as this bot judges it.
    void Survey(Gameplay& game, float lookahead, std::vector<Mark>& out);
    // The sideways offset the steering bot heads for, from what lies ahead of the character.
    float ChooseLane(Gameplay& game, float currentLane);
    // The lane to head for on the best path through `marks`: slices of road ahead, each lane
    // reachable from the last within `lateralPerUnit` of sideways travel per unit of road.
    static float PlanLane(const std::vector<Mark>& marks, float lane, float halfWidth, float lateralPerUnit,
                          float lookahead);

private:
    void Steer(sq::World& world, Gameplay* game, sq::InputState& input);
    void Hold(sq::InputState& input, int direction);
    void Drag(sq::InputState& input, Gameplay& game, float target);
    // A new player's wrong call about one element, fixed for the run.
    bool Misjudges(const Element& e) const;

    std::string m_kind;
    ScreenPilot m_screens;
    int m_held = 0; // -1 left, +1 right, 0 none
    std::vector<sq::TriggerVolume*> m_volumes;
    std::vector<float> m_scores;
    std::vector<Mark> m_marks;
    float m_aim = 0.0f;
    // The novice's own dice, apart from the game's random source so they never shift its draws.
    std::mt19937 m_rng;
    uint32_t m_salt = 0;
    double m_nextLook = 0.0;
    float m_settleAim = 0.0f;
    double m_settleAt = -1.0;
    bool m_dragging = false;
    sq::Vector2 m_pointer{0.0f};
};
