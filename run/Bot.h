#pragma once
// Plays headless runs: presses the start control, steers, and takes the ordinary way on through
// the result screen. "none" keeps the centre line. "strong" reads the road ahead (the element
// kinds, which gates grow, which blocks are weakest) and plans a lane through it with the arrow
// keys. "novice" plays as a new player does: it looks only a little way ahead, reacts late,
// steers with drags that overshoot before they settle, and often misjudges gates and blocks.

#include "platform/math/Math.h"

#include <random>
#include <string>
#include <vector>

namespace sq
{
class World;
class InputState;
class Transform;
} // namespace sq
class Gameplay;
class Element;

class Bot
{
public:
    explicit Bot(std::string kind);
    const std::string& Kind() const { return m_kind; }
    // The names `--bot` accepts.
    static std::vector<std::string> Kinds() { return {"none", "strong", "novice"}; }
    // Called before each frame with that frame's input.
    void Step(sq::World& world, sq::InputState& input);

    // Something on the road ahead as the planner sees it: a stretch of road and a band across it,
    // with a cost for each unit of the blob that overlaps it (negative: worth taking).
    struct Mark
    {
        float nearDistance; // along the road from the runner
        float farDistance;
        float left; // road-relative lateral band, units from the centre line
        float right;
        float cost;
        bool bodyOnly; // only the body's centre counts (strength blocks, balloons)
    };
    // What the bot knows about the road within `lookahead` units.
    void Survey(Gameplay& game, float lookahead, std::vector<Mark>& out);
    // The lane to head for now, given the marks: a plan over slices of road ahead.
    float PlanLane(const std::vector<Mark>& marks, float lane, float halfWidth, float lateralPerUnit,
                   float lookahead) const;

private:
    void Steer(sq::World& world, sq::InputState& input, Gameplay& game);
    void SteerWithKeys(sq::InputState& input, float lane, float target);
    void SteerWithDrag(sq::World& world, sq::InputState& input, float lane, float target);
    void AddElementMarks(Element& e, float ahead, const sq::Transform& frame, std::vector<Mark>& out);
    bool Misjudges(const Element& e, int salt) const;

    std::string m_kind;
    bool m_reads = false; // strong: sees kinds' hidden state and far ahead
    long m_homeSeenFrame = -1;
    long m_resultSeenFrame = -1;
    std::mt19937 m_rng;
    uint32_t m_salt = 0;
    // Novice state: when it next looks at the road, what it aims for, and its drag.
    double m_nextLook = 0.0;
    float m_aim = 0.0f;
    float m_settleAim = 0.0f;
    double m_settleAt = -1.0;
    bool m_dragging = false;
    sq::Vector2 m_pointer{0.0f};
    std::vector<Mark> m_marks;
};
