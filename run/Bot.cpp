#include "run/Bot.h"

#include "elements/BonusCoinElement.h"
#include "elements/FlightSections.h"
#include "elements/GateElement.h"
#include "elements/Obstacles.h"
#include "elements/Pickups.h"
#include "elements/SlotObstacles.h"
#include "level/GroupElement.h"
#include "level/Level.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/core/Random.h"
#include "platform/input/InputState.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/render/Renderers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UISystem.h"
#include "player/Character.h"
#include "run/Gameplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace sq;

namespace
{
// A player looks at the Home screen for a moment before tapping.
constexpr long HOME_PAUSE_FRAMES = 30;
// The collect control appears after two seconds.
constexpr long RESULT_PAUSE_FRAMES = 150;

constexpr float LANE_STEP = 0.2f;
constexpr float LANE_LIMIT = 2.6f;
constexpr int LANES = static_cast<int>(2 * LANE_LIMIT / LANE_STEP + 0.5f) + 1;
constexpr float SLICE = 1.0f;
// The blob's half-width with all its parts, arms included.
constexpr float BLOB_HALF_WIDTH = 0.72f;
// Keys are held until the lane is this close to the target.
constexpr float KEY_DEADBAND = 0.09f;

float LaneAt(int i)
{
    return -LANE_LIMIT + LANE_STEP * static_cast<float>(i);
}

bool Is(const Element& e, const char* type)
{
    return std::strcmp(e.TypeName(), type) == 0;
}

// The x and z extent, in `frame`'s space, of a box volume.
void VolumeExtent(const TriggerVolume& v, const Transform& frame, float& x0, float& x1, float& z0, float& z1)
{
    x0 = z0 = 1e9f;
    x1 = z1 = -1e9f;
    const Transform& t = v.transform();
    for (int c = 0; c < 8; ++c)
    {
        Vector3 corner =
            v.center + 0.5f * Vector3((c & 1) ? v.size.x : -v.size.x, (c & 2) ? v.size.y : -v.size.y,
                                      (c & 4) ? v.size.z : -v.size.z);
        Vector3 local = frame.InverseTransformPoint(t.TransformPoint(corner));
        x0 = std::min(x0, local.x);
        x1 = std::max(x1, local.x);
        z0 = std::min(z0, local.z);
        z1 = std::max(z1, local.z);
    }
}

uint32_t Mix(uint32_t h, uint32_t v)
{
    h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}
} // namespace

Bot::Bot(std::string kind) : m_kind(std::move(kind)), m_reads(m_kind == "strong")
{
    // The bot's own choices come from a generator of its own, so that they never shift the game's draws.
    m_rng.seed(static_cast<uint32_t>(Random::Seed() * 2654435761u) ^ static_cast<uint32_t>(m_kind.size()));
    m_salt = m_rng();
}

void Bot::Step(World& world, InputState& input)
{
    long frame = static_cast<long>(world.time.frameCount);
    // On the result screen the ordinary way on is to collect the gems.
    if (world.IsSceneLoaded("Result"))
    {
        if (m_resultSeenFrame < 0) m_resultSeenFrame = frame;
        if (frame - m_resultSeenFrame == RESULT_PAUSE_FRAMES) UISystem::ClickByPath(world, "Result/Collect");
        return;
    }
    m_resultSeenFrame = -1;
    Gameplay* game = Gameplay::Instance;
    if (game && game->LevelReady() && game->IsPlaying() && !game->Finished())
    {
        if (m_kind != "none") Steer(world, input, *game);
        return;
    }
    if (!game || !game->LevelReady() || game->States().CurrentStateKey() != Gameplay::GameState::Init)
    {
        m_homeSeenFrame = -1;
        return;
    }
    if (!world.IsSceneLoaded("Home")) return;
    if (m_homeSeenFrame < 0) m_homeSeenFrame = frame;
    if (frame - m_homeSeenFrame >= HOME_PAUSE_FRAMES) UISystem::ClickByPath(world, "Home/Start");
}

bool Bot::Misjudges(const Element& e, int salt) const
{
    // Stable for one element through the run, different between runs.
    float p = e.Position();
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    uint32_t h = Mix(Mix(m_salt, bits), static_cast<uint32_t>(salt));
    h = Mix(h, static_cast<uint32_t>(e.Object()->Path().size()));
    return h % 100u < 35u;
}

void Bot::AddElementMarks(Element& e, float ahead, const Transform& frame, std::vector<Mark>& out)
{
    auto add = [&](float z0, float z1, float x0, float x1, float cost, bool bodyOnly) {
        out.push_back({ahead + z0, ahead + z1, x0, x1, cost, bodyOnly});
    };
    auto volumes = [&](float cost)
    {
        for (TriggerVolume* v : e.Object()->GetComponentsInChildren<TriggerVolume>())
        {
            if (!v->IsActiveAndEnabled()) continue;
            float x0, x1, z0, z1;
            VolumeExtent(*v, frame, x0, x1, z0, z1);
            add(z0, z1, x0, x1, cost, false);
        }
    };

    if (auto* m = dynamic_cast<MaterialObstacle*>(&e))
    {
        if (m->blockMaterials.empty() || !m->blockMaterials[0]) return;
        if (m->boxCollider && !m->boxCollider->IsActiveAndEnabled()) return; // an empty slot was taken
        float w = m->blockMaterials[0]->transform.LocalScale().x;
        int n = static_cast<int>(m->blockMaterials.size());
        float z0 = -0.5f, z1 = 0.5f, x0, x1;
        if (m->boxCollider) VolumeExtent(*m->boxCollider, frame, x0, x1, z0, z1);
        for (int i = 0; i < n && i < static_cast<int>(m->values.size()); ++i)
        {
            int s = m->values[static_cast<size_t>(i)];
            // A new player cannot tell the strengths apart; the strong bot pays what each costs.
            float cost = s < 0 ? -8.0f : (m_reads ? 30.0f * static_cast<float>(s + 1) : 50.0f);
            float left = -0.5f * w * static_cast<float>(n) + w * static_cast<float>(i);
            add(z0, z1, left, left + w, cost, true);
        }
        return;
    }
    if (auto* c = dynamic_cast<CubeObstacle*>(&e))
    {
        if (c->cubes.empty() || !c->cubes[0]) return;
        float w = c->cubes[0]->transform.LocalScale().x;
        int n = static_cast<int>(c->cubes.size());
        for (int i = 0; i < n; ++i)
        {
            SceneObject* cube = c->cubes[static_cast<size_t>(i)].Get();
            if (!cube || !cube->ActiveInHierarchy()) continue;
            float left = -0.5f * w * static_cast<float>(n) + w * static_cast<float>(i);
            add(-0.5f * w, 0.5f * w, left, left + w, 100.0f, false);
        }
        return;
    }
    if (auto* p = dynamic_cast<PatrolObstacle*>(&e))
    {
        // Wherever the mover is now, the whole sweep between its two ends is unsafe.
        if (!p->move) return;
        float half = 0.5f;
        for (TriggerVolume* v : p->move->GetComponentsInChildren<TriggerVolume>())
            half = std::max(half, 0.5f * v->size.x * std::abs(v->transform().LossyScale().x));
        float x0 = std::min(p->start.x, p->end.x) - half, x1 = std::max(p->start.x, p->end.x) + half;
        float z0 = std::min(p->start.z, p->end.z) - half, z1 = std::max(p->start.z, p->end.z) + half;
        add(z0, z1, x0, x1, 100.0f, false);
        return;
    }
    if (auto* s = dynamic_cast<SpinObstacle*>(&e))
    {
        if (!s->move) return;
        Vector3 centre = frame.InverseTransformPoint(s->move->transform.Position());
        float radius = 0.5f;
        for (TriggerVolume* v : s->move->GetComponentsInChildren<TriggerVolume>())
        {
            float x0, x1, z0, z1;
            VolumeExtent(*v, frame, x0, x1, z0, z1);
            for (float x : {x0, x1})
                for (float z : {z0, z1})
                    radius = std::max(radius, std::hypot(x - centre.x, z - centre.z));
        }
        add(centre.z - radius, centre.z + radius, centre.x - radius, centre.x + radius, 100.0f, false);
        return;
    }
    if (auto* g = dynamic_cast<GateElement*>(&e))
    {
        if (!g->hitCollider || !g->hitCollider->IsActiveAndEnabled()) return;
        bool grows = g->Grows();
        if (!m_reads && Misjudges(e, 1)) grows = !grows;
        volumes(grows ? -60.0f : 120.0f);
        return;
    }
    if (auto* b = dynamic_cast<BonusCoinElement*>(&e))
    {
        if (!b->earnCoinFx) return;
        Vector3 centre = frame.InverseTransformPoint(b->earnCoinFx->transform().Position());
        float band = m_reads ? 0.6f : 1.2f;
        add(centre.z - 1.0f, centre.z + 1.0f, centre.x - band, centre.x + band, -50.0f, true);
        return;
    }
    if (dynamic_cast<BlobElement*>(&e))
        volumes(-40.0f);
    else if (dynamic_cast<KeyElement*>(&e))
        volumes(m_reads ? -25.0f : -10.0f);
    else if (dynamic_cast<CoinElement*>(&e))
        volumes(m_reads ? -4.0f : -2.0f);
    else if (dynamic_cast<SimpleObstacle*>(&e) || dynamic_cast<BlockObstacle*>(&e) ||
             dynamic_cast<BoxObstacle*>(&e) || dynamic_cast<BreakObstacle*>(&e))
        volumes(100.0f);
}

void Bot::Survey(Gameplay& game, float lookahead, std::vector<Mark>& out)
{
    out.clear();
    Level* level = game.GetLevel();
    if (!level || level->levelParts.empty()) return;
    float base = -level->travelDistance;
    for (size_t i = static_cast<size_t>(std::max(0, level->iPath));
         i < level->levelParts.size() && base < lookahead; ++i)
    {
        LevelPart* part = level->levelParts[i].Get();
        if (!part) break;
        bool road = dynamic_cast<RoadCreator::GroupPath*>(part) != nullptr;
        for (Element* e : part->Object()->GetComponentsInChildren<Element>())
        {
            if (dynamic_cast<GroupElement*>(e)) continue;
            if (road)
            {
                // A road element stands on the centre line at its distance, turned along the road.
                float ahead = base + e->Position();
                if (ahead < -4.0f || ahead > lookahead + 4.0f) continue;
                AddElementMarks(*e, ahead, e->transform(), out);
            }
            else
            {
                // Flight and finish sections run straight along their own forward axis.
                float along = part->transform().InverseTransformPoint(e->transform().Position()).z;
                if (base + along < -4.0f || base + along > lookahead + 4.0f) continue;
                AddElementMarks(*e, base, part->transform(), out);
            }
        }
        base += part->Length();
    }
}

float Bot::PlanLane(const std::vector<Mark>& marks, float lane, float halfWidth, float lateralPerUnit,
                    float lookahead) const
{
    const int slices = std::max(2, static_cast<int>(lookahead / SLICE));
    std::vector<float> cost(static_cast<size_t>(slices * LANES), 0.0f);
    for (const Mark& m : marks)
    {
        if (m.farDistance < 0.0f || m.nearDistance > lookahead) continue;
        int s0 = std::max(0, static_cast<int>(std::floor(m.nearDistance / SLICE)));
        int s1 = std::min(slices - 1, static_cast<int>(std::floor(m.farDistance / SLICE)));
        for (int l = 0; l < LANES; ++l)
        {
            float x = LaneAt(l);
            bool touches = m.bodyOnly ? (x >= m.left && x <= m.right)
                                      : (x + halfWidth > m.left && x - halfWidth < m.right);
            if (!touches) continue;
            for (int s = s0; s <= s1; ++s)
                cost[static_cast<size_t>(s * LANES + l)] += m.cost;
        }
    }
    // Backward pass: the best cost from each slice and lane to the end of the view.
    const int reach = std::max(1, static_cast<int>(lateralPerUnit * SLICE / LANE_STEP));
    std::vector<float> best(static_cast<size_t>(LANES), 0.0f), next(static_cast<size_t>(LANES));
    std::vector<int> choice(static_cast<size_t>(slices * LANES), 0);
    for (int s = slices - 1; s >= 0; --s)
    {
        for (int l = 0; l < LANES; ++l)
        {
            float bestNext = 1e30f;
            int bestLane = l;
            for (int d = -reach; d <= reach; ++d)
            {
                int n = l + d;
                if (n < 0 || n >= LANES) continue;
                // Moving costs a little, so the bot keeps its lane when nothing is at stake.
                float c = best[static_cast<size_t>(n)] + 0.05f * static_cast<float>(std::abs(d));
                if (c < bestNext)
                {
                    bestNext = c;
                    bestLane = n;
                }
            }
            next[static_cast<size_t>(l)] = cost[static_cast<size_t>(s * LANES + l)] + bestNext;
            choice[static_cast<size_t>(s * LANES + l)] = bestLane;
        }
        best.swap(next);
    }
    int l = std::clamp(static_cast<int>(std::lround((lane + LANE_LIMIT) / LANE_STEP)), 0, LANES - 1);
    // Follow the best path two slices ahead: the steering needs that long to get there.
    for (int s = 0; s < 2 && s < slices; ++s)
        l = choice[static_cast<size_t>(s * LANES + l)];
    return LaneAt(l);
}

void Bot::SteerWithKeys(InputState& input, float lane, float target)
{
    bool right = target > lane + KEY_DEADBAND;
    bool left = target < lane - KEY_DEADBAND;
    if (right != input.KeyHeld(Key::Right)) right ? input.OnKeyDown(Key::Right) : input.OnKeyUp(Key::Right);
    if (left != input.KeyHeld(Key::Left)) left ? input.OnKeyDown(Key::Left) : input.OnKeyUp(Key::Left);
}

void Bot::SteerWithDrag(World& world, InputState& input, float lane, float target)
{
    Gameplay* game = Gameplay::Instance;
    Character* character = game ? game->GetCharacter() : nullptr;
    Camera* camera = game && game->GetCamera() ? game->GetCamera() : Camera::Main();
    if (!character || !camera)
    {
        SteerWithKeys(input, lane, target);
        return;
    }
    Vector2 screen = input.PixelsFromNormalized({1.0f, 1.0f});
    if (!m_dragging)
    {
        m_pointer = 0.5f * screen;
        input.OnPointerDown(m_pointer);
        m_dragging = true;
        return;
    }
    // How far the drag's target moves per pixel here: the drag maps the pointer into the world.
    float a = camera->ScreenToWorldPoint({m_pointer.x, m_pointer.y, Character::TOUCH_DEPTH}).x;
    float b = camera->ScreenToWorldPoint({m_pointer.x + 100.0f, m_pointer.y, Character::TOUCH_DEPTH}).x;
    float perPixel = (b - a) / 100.0f * Character::DRAG_GAIN;
    if (std::abs(perPixel) < 1e-5f)
    {
        SteerWithKeys(input, lane, target);
        return;
    }
    // Half the remaining way each frame, like a thumb chasing a spot.
    m_pointer.x = std::clamp(m_pointer.x + 0.5f * (target - character->num) / perPixel, 0.0f, screen.x);
    input.OnPointerMove(m_pointer);
    (void)world;
}

void Bot::Steer(World& world, InputState& input, Gameplay& game)
{
    Character* character = game.GetCharacter();
    if (!character || !character->Head()) return;
    const float lane = character->Head()->LocalPosition().x;
    const float speed = std::max(1.0f, game.Speed());
    const double now = world.time.time;

    if (m_reads)
    {
        // Replanning every few frames is plenty at this speed.
        if (world.time.frameCount % 3 == 0 || m_marks.empty())
        {
            Survey(game, 26.0f, m_marks);
            m_aim = PlanLane(m_marks, lane, BLOB_HALF_WIDTH, character->swipeSpeed / speed, 26.0f);
        }
        SteerWithKeys(input, lane, m_aim);
        return;
    }

    // The novice looks at the road now and then, sees only what is near, and aims past the spot
    // it means before settling on it.
    if (now >= m_nextLook)
    {
        std::uniform_real_distribution<float> reaction(0.45f, 0.75f), overshoot(0.35f, 0.9f),
            settle(0.3f, 0.55f);
        m_nextLook = now + reaction(m_rng);
        Survey(game, 11.0f, m_marks);
        float goal =
            PlanLane(m_marks, lane, BLOB_HALF_WIDTH * 0.8f, 0.6f * character->swipeSpeed / speed, 11.0f);
        if (std::abs(goal - m_settleAim) > 0.3f)
        {
            m_settleAim = goal;
            m_aim = std::clamp(goal + (goal - lane) * overshoot(m_rng), -3.0f, 3.0f);
            m_settleAt = now + settle(m_rng);
        }
    }
    if (m_settleAt >= 0.0 && now >= m_settleAt)
    {
        m_aim = m_settleAim;
        m_settleAt = -1.0;
    }
    SteerWithDrag(world, input, lane, m_aim);
}
