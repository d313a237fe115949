#pragma once
// Plays headless runs: presses the start control, steers, and collects on the result screen.
// "none" keeps the centre line. "steer" reads the road ahead and holds the arrow keys towards the
// lane that promises most: pickups, growth gates and balloon centres draw it, obstacles, shrinking
// gates and strong blocks push it away. "strong" reads further, knows every kind's hidden state
// and plans a whole path through what is ahead, with room to get there. "novice" plays as a new
// player does: it looks only a little way ahead and now and then, misjudges gates and blocks,
// and steers with drags that overshoot before they settle. "casual" plays as a player who has
// got the hang of it: it looks a middling way ahead a few times a second, acts on what it saw only
// after a human reaction time, knows the blocks' strengths but not where a patrol will be, now
// and then misreads a gate, and sometimes looks away for a moment.
//
// Each bot is three parts: its reading of the road (RoadAhead), its planner (LanePlanner) and its
// hands on the input (BotInput); this class picks the settings of each kind and runs them.

#include "run/BotInput.h"
#include "run/LanePlanner.h"
#include "run/RoadAhead.h"
#include "run/ScreenPilot.h"

#include <random>
#include <string>
#include <vector>

namespace sq
{
class World;
class InputState;
} // namespace sq

class Gameplay;

class Bot
{
public:
    static constexpr float LOOK_AHEAD = 22.0f;
    static constexpr float STRONG_LOOK_AHEAD = 28.0f;
    static constexpr float NOVICE_LOOK_AHEAD = 11.0f;
    static constexpr float CASUAL_LOOK_AHEAD = 16.0f;

    explicit Bot(std::string kind);
    const std::string& Kind() const { return m_kind; }
    // Called before each frame with that frame's input.
    void Step(sq::World& world, sq::InputState& input);
    // The bot's way through the screens between runs.
    ScreenPilot& Screens() { return m_screens; }
    // The kinds `--bot` accepts.
    static const std::vector<std::string>& Kinds();

private:
    enum class Play
    {
        None,
        Steer,
        Strong,
        Novice,
        Casual
    };
    void Steer(sq::World& world, Gameplay* game, sq::InputState& input);
    void SteerCasual(sq::World& world, Gameplay& game, sq::InputState& input);

    std::string m_kind;
    Play m_play = Play::None;
    ScreenPilot m_screens;
    RoadAhead m_road;
    LanePlanner m_planner;
    BotInput m_hands;
    std::vector<RoadMark> m_marks;
    float m_aim = 0.0f;
    // The novice's own dice, apart from the game's random source so they never shift its draws.
    std::mt19937 m_rng;
    uint32_t m_salt = 0;
    double m_nextLook = 0.0;
    float m_settleAim = 0.0f;
    double m_settleAt = -1.0;
    // The casual bot's decision waiting for its reaction time to pass.
    float m_pendingAim = 0.0f;
    double m_pendingAt = -1.0;
};
