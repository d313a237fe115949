#include "run/Bot.h"

#include "core/GameConst.h"
#include "elements/BonusCoinElement.h"
#include "elements/GateElement.h"
#include "elements/Movers.h"
#include "elements/Obstacles.h"
#include "elements/Pickups.h"
#include "elements/SlotObstacles.h"
#include "level/Level.h"
#include "platform/input/InputState.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UISystem.h"
#include "player/Blob.h"
#include "player/Character.h"
#include "run/Gameplay.h"

#include <cmath>

using namespace sq;

const std::vector<std::string>& Bot::Kinds()
{
    static const std::vector<std::string> kinds{"none", "steer"};
    return kinds;
}

void Bot::Step(World& world, InputState& input)
{
    // A player looks at the Home screen for a moment before tapping.
    constexpr long HOME_PAUSE_FRAMES = 30;
    // The collect control appears after two seconds.
    constexpr long RESULT_PAUSE_FRAMES = 150;
    long frame = static_cast<long>(world.time.frameCount);
    Gameplay* game = Gameplay::Instance;
    if (m_kind == "steer") Steer(game, input);
    // On the result screen the ordinary way on is to collect the gems.
    if (world.IsSceneLoaded("Result"))
    {
        if (m_resultSeenFrame < 0) m_resultSeenFrame = frame;
        if (frame - m_resultSeenFrame == RESULT_PAUSE_FRAMES) UISystem::ClickByPath(world, "Result/Collect");
        return;
    }
    m_resultSeenFrame = -1;
    if (!game || !game->LevelReady() || game->States().CurrentStateKey() != Gameplay::GameState::Init)
    {
        m_homeSeenFrame = -1;
        return;
    }
    if (!world.IsSceneLoaded("Home")) return;
    if (m_homeSeenFrame < 0) m_homeSeenFrame = frame;
    if (frame - m_homeSeenFrame >= HOME_PAUSE_FRAMES) UISystem::ClickByPath(world, "Home/Start");
}

void Bot::Hold(InputState& input, int direction)
{
    if (direction == m_held) return;
    if (m_held < 0) input.OnKeyUp(Key::Left);
    if (m_held > 0) input.OnKeyUp(Key::Right);
    if (direction < 0) input.OnKeyDown(Key::Left);
    if (direction > 0) input.OnKeyDown(Key::Right);
    m_held = direction;
}

void Bot::Steer(Gameplay* game, InputState& input)
{
    Character* c = game ? game->GetCharacter() : nullptr;
    if (!c || !c->Head() || !game->IsPlaying() || game->Finished())
    {
        Hold(input, 0);
        return;
    }
    const float x = c->Head()->LocalPosition().x;
    const float target = ChooseLane(*game, x);
    // A dead band so the keys do not flicker around the chosen lane.
    constexpr float SLACK = 0.12f;
    Hold(input, x < target - SLACK ? 1 : (x > target + SLACK ? -1 : 0));
}

namespace
{
struct Band
{
    float lateral;
    float half;
    float weight;
};

float SideExtent(const Bounds& b, const Vector3& right)
{
    const Vector3 e = b.extents;
    return std::fabs(right.x) * e.x + std::fabs(right.y) * e.y + std::fabs(right.z) * e.z;
}

// What a contact with this element is worth to the run; bands for the slot rows.
template <class F>
void Appraise(Element& e, const TriggerVolume& volume, const Vector3& origin, const Vector3& right, F&& band)
{
    const Bounds b = volume.WorldBounds();
    const float lateral = Dot(b.center - origin, right);
    const float half = SideExtent(b, right);
    auto slotsOf = [&](const std::vector<Ref<SceneObject>>& slots, auto weightOf)
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (SceneObject* s = slots[i].Get())
                band(Band{Dot(s->transform.Position() - origin, right),
                          std::fabs(s->transform.LossyScale().x) * 0.5f, weightOf(i)});
    };
    if (auto* m = dynamic_cast<MaterialObstacle*>(&e))
    {
        slotsOf(m->blockMaterials,
                [&](size_t i)
                {
                    const int s = i < m->values.size() ? m->values[i] : 0;
                    return s < 0 ? 0.5f : -1.5f * static_cast<float>(s + 1);
                });
        return;
    }
    if (auto* cubes = dynamic_cast<CubeObstacle*>(&e))
    {
        slotsOf(cubes->cubes,
                [&](size_t i) { return i < cubes->values.size() && cubes->values[i] > 0 ? -5.0f : 0.0f; });
        return;
    }
    float w = 0.0f;
    if (dynamic_cast<BlobElement*>(&e))
        w = 2.5f;
    else if (dynamic_cast<CoinElement*>(&e))
        w = 1.0f;
    else if (dynamic_cast<KeyElement*>(&e))
        w = 2.0f;
    else if (auto* gate = dynamic_cast<GateElement*>(&e))
        w = gate->Grows() ? 3.0f : -4.0f;
    else if (auto* balloon = dynamic_cast<BonusCoinElement*>(&e))
    {
        // Only the centre pays; everything else lands.
        band(Band{Dot(balloon->Centre() - origin, right), 0.4f, 4.0f});
        return;
    }
    else if (dynamic_cast<SpeedUp*>(&e))
        w = 0.3f;
    else if (dynamic_cast<SimpleObstacle*>(&e) || dynamic_cast<BlockObstacle*>(&e) ||
             dynamic_cast<BoxObstacle*>(&e) || dynamic_cast<BreakObstacle*>(&e) ||
             dynamic_cast<PatrolObstacle*>(&e) || dynamic_cast<SpinObstacle*>(&e))
        w = -5.0f;
    if (w != 0.0f) band(Band{lateral, half, w});
}
} // namespace

float Bot::ChooseLane(Gameplay& game, float currentLane)
{
    Character* c = game.GetCharacter();
    Level* level = game.GetLevel();
    if (!c || !level) return 0.0f;
    const Transform& root = c->transform();
    const Vector3 origin = root.Position();
    const Vector3 forward = root.Forward();
    const Vector3 right = root.Right();
    const Blob* blob = c->GetBlob();
    const float blobHalf = 0.55f * (blob ? blob->Size() : 1.0f);

    constexpr int LANES = 27;
    m_scores.assign(LANES, 0.0f);
    auto laneAt = [](int i) { return -LANE_LIMIT + 2.0f * LANE_LIMIT * static_cast<float>(i) / (LANES - 1); };
    m_volumes.clear();
    level->Object()->GetComponentsInChildren(m_volumes);
    const LayerMask elementLayers = GameConst::Data().elementLayer;
    for (TriggerVolume* volume : m_volumes)
    {
        if (!volume->Enabled() || !elementLayers.Contains(volume->Object()->layer)) continue;
        Element* e = Element::ContactTarget(*volume->Object());
        if (!e) continue;
        const float ahead = Dot(volume->WorldBounds().center - origin, forward);
        if (ahead < -0.5f || ahead > LOOK_AHEAD) continue;
        const float nearness = 1.0f / (1.0f + std::max(ahead, 0.0f) / 6.0f);
        Appraise(*e, *volume, origin, right,
                 [&](const Band& b)
                 {
                     for (int i = 0; i < LANES; ++i)
                         if (std::fabs(laneAt(i) - b.lateral) < b.half + blobHalf)
                             m_scores[static_cast<size_t>(i)] += b.weight * nearness;
                 });
    }
    int best = LANES / 2;
    float bestScore = -1e30f;
    for (int i = 0; i < LANES; ++i)
    {
        // Staying put is worth a little, so equal lanes do not make the bot wander.
        const float score = m_scores[static_cast<size_t>(i)] - 0.05f * std::fabs(laneAt(i) - currentLane);
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    return laneAt(best);
}
