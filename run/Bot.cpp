#include "run/Bot.h"

#include "platform/core/Random.h"
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "player/Blob.h"
#include "player/Character.h"
#include "run/Gameplay.h"

#include <algorithm>
#include <cmath>

using namespace sq;

Bot::Bot(std::string kind) : m_kind(std::move(kind))
{
    m_play = m_kind == "steer"    ? Play::Steer
             : m_kind == "strong" ? Play::Strong
             : m_kind == "novice" ? Play::Novice
             : m_kind == "casual" ? Play::Casual
                                  : Play::None;
    // Room for what a stretch of road holds, so that steps do not allocate as the road gets busier.
    m_marks.reserve(256);
    m_rng.seed(static_cast<uint32_t>(Random::Seed() * 2654435761ull) ^ 0x5EED5u);
    m_salt = m_rng();
}

const std::vector<std::string>& Bot::Kinds()
{
    static const std::vector<std::string> kinds{"none", "steer", "strong", "novice", "casual"};
    return kinds;
}

void Bot::Step(World& world, InputState& input)
{
    Gameplay* game = Gameplay::Instance;
    if (m_play != Play::None) Steer(world, game, input);
    m_screens.Step(world);
}

void Bot::Steer(World& world, Gameplay* game, InputState& input)
{
    Character* c = game ? game->GetCharacter() : nullptr;
    if (!c || !c->Head() || !game->IsPlaying() || game->Finished())
    {
        m_hands.Release(input);
        return;
    }
    const float x = c->Head()->LocalPosition().x;
    RoadJudge judge;
    judge.speed = game->Speed();
    if (m_play == Play::Steer)
    {
        m_road.Survey(*game, LOOK_AHEAD, judge, m_marks);
        const Blob* blob = c->GetBlob();
        const float target =
            m_planner.ChooseLane(m_marks, x, 0.55f * (blob ? blob->Size() : 1.0f), LOOK_AHEAD);
        // A dead band so the keys do not flicker around the chosen lane.
        constexpr float SLACK = 0.12f;
        m_hands.Hold(input, x < target - SLACK ? 1 : (x > target + SLACK ? -1 : 0));
        return;
    }
    if (m_play == Play::Casual)
    {
        SteerCasual(world, *game, input);
        return;
    }
    const float speed = std::max(1.0f, game->Speed());
    if (m_play == Play::Strong)
    {
        // Replanning every other frame is plenty at running speed.
        if (world.time.frameCount % 2 == 0 || m_marks.empty())
        {
            const float halfWidth = m_road.HalfWidth(*c);
            judge.predictsMovers = true;
            const Blob* blob = c->GetBlob();
            // A whole blob much past size 1.2 no longer fits between two pillars or through a
            // missing block, so the strong bot stops growing there.
            if (blob && halfWidth >= 0.7f * blob->Size())
                judge.growthWeight = blob->Size() < 1.15f ? 2.5f : (blob->Size() < 1.25f ? 0.2f : -1.5f);
            m_road.Survey(*game, STRONG_LOOK_AHEAD, judge, m_marks);
            m_aim =
                m_planner.PlanLane(m_marks, x, halfWidth, 0.8f * c->swipeSpeed / speed, STRONG_LOOK_AHEAD);
        }
        constexpr float SLACK = 0.09f;
        m_hands.Hold(input, x < m_aim - SLACK ? 1 : (x > m_aim + SLACK ? -1 : 0));
        return;
    }
    // The novice looks at the road now and then, sees only what is near, and drags past the spot it
    // means before settling on it.
    const double now = world.time.time;
    if (now >= m_nextLook)
    {
        std::uniform_real_distribution<float> reaction(0.45f, 0.75f), overshoot(0.35f, 0.9f),
            settle(0.3f, 0.55f);
        m_nextLook = now + reaction(m_rng);
        judge.knowsStrengths = false;
        judge.balloonHalf = 0.9f;
        judge.gateMisreadPercent = 35;
        judge.salt = m_salt;
        m_road.Survey(*game, NOVICE_LOOK_AHEAD, judge, m_marks);
        const float halfWidth = m_road.HalfWidth(*c);
        const float goal =
            m_planner.PlanLane(m_marks, x, 0.8f * halfWidth, 0.5f * c->swipeSpeed / speed, NOVICE_LOOK_AHEAD);
        if (std::fabs(goal - m_settleAim) > 0.3f)
        {
            m_settleAim = goal;
            m_aim = std::clamp(goal + (goal - x) * overshoot(m_rng), -3.0f, 3.0f);
            m_settleAt = now + settle(m_rng);
        }
    }
    if (m_settleAt >= 0.0 && now >= m_settleAt)
    {
        m_aim = m_settleAim;
        m_settleAt = -1.0;
    }
    m_hands.Drag(input, *game, m_aim);
}

void Bot::SteerCasual(World& world, Gameplay& game, InputState& input)
{
    Character& c = *game.GetCharacter();
    const float x = c.Head()->LocalPosition().x;
    const double now = world.time.time;
    if (now >= m_nextLook)
    {
        std::uniform_real_distribution<float> glance(0.16f, 0.3f), away(0.5f, 0.9f), reaction(0.2f, 0.32f);
        std::uniform_int_distribution<int> percent(0, 99);
        // Now and then the eyes are elsewhere for a moment, and the last decision stands.
        if (percent(m_rng) < 12)
        {
            m_nextLook = now + away(m_rng);
            return;
        }
        m_nextLook = now + glance(m_rng);
        RoadJudge judge;
        judge.speed = game.Speed();
        judge.balloonHalf = 0.6f;
        judge.gateMisreadPercent = 12;
        judge.salt = m_salt;
        const Blob* blob = c.GetBlob();
        const float halfWidth = m_road.HalfWidth(c);
        if (blob && halfWidth >= 0.7f * blob->Size() && blob->Size() >= 1.25f) judge.growthWeight = 0.5f;
        m_road.Survey(game, CASUAL_LOOK_AHEAD, judge, m_marks);
        const float speed = std::max(1.0f, game.Speed());
        // It acts on this look until the next one, after its reaction time: it heads for where its
        // path will be by then.
        const float react = reaction(m_rng);
        const int slicesOn = std::max(
            1, static_cast<int>(std::lround((m_nextLook - now + react) * static_cast<double>(speed))));
        m_pendingAim = m_planner.PlanLane(m_marks, x, 0.9f * halfWidth, 0.65f * c.swipeSpeed / speed,
                                          CASUAL_LOOK_AHEAD, slicesOn);
        m_pendingAt = now + react;
    }
    if (m_pendingAt >= 0.0 && now >= m_pendingAt)
    {
        m_aim = m_pendingAim;
        m_pendingAt = -1.0;
    }
    constexpr float SLACK = 0.12f;
    m_hands.Hold(input, x < m_aim - SLACK ? 1 : (x > m_aim + SLACK ? -1 : 0));
}
