#include "run/Bot.h"

#include "core/GameConst.h"
#include "elements/BonusCoinElement.h"
#include "elements/GateElement.h"
#include "elements/Movers.h"
#include "elements/Obstacles.h"
#include "elements/Pickups.h"
#include "elements/SlotObstacles.h"
#include "level/Level.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/core/Random.h"
#include "platform/input/InputState.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/render/Renderers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "player/Blob.h"
#include "player/Character.h"
#include "run/Gameplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace sq;

namespace
{
// The planner's grid: lanes across the road, slices along it.
constexpr float PLAN_LANE_STEP = 0.2f;
constexpr int PLAN_LANES = static_cast<int>(2.0f * Bot::LANE_LIMIT / PLAN_LANE_STEP + 0.5f) + 1;
constexpr float PLAN_SLICE = 1.0f;
// Half the blob's width at size 1, arms included.
constexpr float BLOB_HALF_WIDTH = 0.74f;

float PlanLaneAt(int i)
{
    return -Bot::LANE_LIMIT + PLAN_LANE_STEP * static_cast<float>(i);
}

// Where things are, seen from the road: a frame whose local x runs across the road and z along
// it, with the road distance and lateral offset of its origin.
struct RoadFrame
{
    const Transform* frame;
    float ahead;   // road distance from the runner to the frame's origin
    float lateral; // the frame origin's offset from the centre line
    float Ahead(const Vector3& world) const { return ahead + frame->InverseTransformPoint(world).z; }
    float Lateral(const Vector3& world) const { return lateral + frame->InverseTransformPoint(world).x; }
};

struct Band
{
    float nearAhead;
    float farAhead;
    float lateral;
    float half;
    float weight;
    bool centreOnly;
};

// The road-space extent of a volume as contacts see it: its world-aligned box, which on a turning
// road is wider than the volume itself.
void Extent(const TriggerVolume& v, const RoadFrame& f, float& x0, float& x1, float& z0, float& z1)
{
    x0 = z0 = 1e9f;
    x1 = z1 = -1e9f;
    const Bounds b = v.WorldBounds();
    for (int c = 0; c < 8; ++c)
    {
        const Vector3 p =
            b.center + Vector3((c & 1) ? b.extents.x : -b.extents.x, (c & 2) ? b.extents.y : -b.extents.y,
                               (c & 4) ? b.extents.z : -b.extents.z);
        const float x = f.Lateral(p), z = f.Ahead(p);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        z0 = std::min(z0, z);
        z1 = std::max(z1, z);
    }
}

float SideExtent(const Bounds& b, const Vector3& right)
{
    const Vector3 e = b.extents;
    return std::fabs(right.x) * e.x + std::fabs(right.y) * e.y + std::fabs(right.z) * e.z;
}

// How a bot sees an element: everything, or as a new player does.
struct Judge
{
    bool knowsStrengths = true;
    bool gateMisread = false;
    float balloonHalf = 0.4f;
    // Strong: where a mover will be when the blob gets there, at this running speed.
    bool predictsMovers = false;
    float speed = 10.0f;
    // What one more growth pickup is worth: little to a whole blob that is already wide.
    float growthWeight = 2.5f;
};

// A patrolling mover's local position `secondsAhead` from now: it waits, goes to the far end,
// waits, comes back, over and over (the authored ends swap on a randomised patrol).
Vector3 PatrolAt(const PatrolObstacle& p, float secondsAhead)
{
    const Vector3 a = p.random ? p.end : p.start, b = p.random ? p.start : p.end;
    const float period = 2.0f * (p.delay + p.time);
    if (!(period > 0.0f) || !(p.time > 0.0f)) return a;
    float t = std::fmod(p.mySequence.Elapsed() + secondsAhead, period);
    if (t < p.delay) return a;
    t -= p.delay;
    if (t < p.time) return a + (b - a) * (t / p.time);
    t -= p.time;
    if (t < p.delay) return b;
    t -= p.delay;
    return b + (a - b) * std::min(1.0f, t / p.time);
}

// What a contact with this element is worth to the run, as bands of road; slot rows give a band
// per slot, and moving obstacles the stretch they sweep (or, foreseen, where they will be).
template <class F>
void Appraise(Element& e, const TriggerVolume& volume, const RoadFrame& f, const Judge& judge, F&& band)
{
    float x0, x1, z0, z1;
    Extent(volume, f, x0, x1, z0, z1);
    auto whole = [&](float weight) { band(Band{z0, z1, 0.5f * (x0 + x1), 0.5f * (x1 - x0), weight, false}); };
    auto slotsOf = [&](const std::vector<Ref<SceneObject>>& slots, auto weightOf, bool centreOnly)
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (SceneObject* s = slots[i].Get())
                band(Band{z0, z1, f.Lateral(s->transform.Position()),
                          std::fabs(s->transform.LossyScale().x) * 0.5f, weightOf(i), centreOnly});
    };
    if (auto* m = dynamic_cast<MaterialObstacle*>(&e))
    {
        // Only the body pushes through a block, so the blob's centre decides the slot.
        slotsOf(
            m->blockMaterials,
            [&](size_t i)
            {
                const int s = i < m->values.size() ? m->values[i] : 0;
                if (s < 0) return 0.5f;
                return judge.knowsStrengths ? -1.5f * static_cast<float>(s + 1) : -3.0f;
            },
            true);
        return;
    }
    if (auto* cubes = dynamic_cast<CubeObstacle*>(&e))
    {
        slotsOf(
            cubes->cubes,
            [&](size_t i) { return i < cubes->values.size() && cubes->values[i] > 0 ? -5.0f : 0.0f; }, false);
        return;
    }
    if (auto* p = dynamic_cast<PatrolObstacle*>(&e))
    {
        const Transform* parent = p->move ? p->move->transform.Parent() : nullptr;
        if (!parent)
        {
            whole(-5.0f);
            return;
        }
        const float half = 0.5f * (x1 - x0), depth = 0.5f * (z1 - z0);
        if (judge.predictsMovers && p->mySequence.IsActive())
        {
            const float zNow = 0.5f * (z0 + z1);
            const float seconds = std::max(0.0f, zNow) / std::max(1.0f, judge.speed);
            const Vector3 at = parent->TransformPoint(PatrolAt(*p, seconds));
            // The guess grows less sure the further off the meeting is.
            const float doubt = 0.2f + 0.15f * seconds;
            band(Band{z0, z1, f.Lateral(at), half + doubt, -5.0f, false});
            return;
        }
        // Wherever the mover is now, all of its way between the two ends is unsafe.
        const float a = f.Lateral(parent->TransformPoint(p->start)),
                    b = f.Lateral(parent->TransformPoint(p->end));
        const float za = f.Ahead(parent->TransformPoint(p->start)),
                    zb = f.Ahead(parent->TransformPoint(p->end));
        band(Band{std::min(za, zb) - depth, std::max(za, zb) + depth, 0.5f * (a + b),
                  0.5f * std::fabs(a - b) + half, -5.0f, false});
        return;
    }
    if (auto* spin = dynamic_cast<SpinObstacle*>(&e))
    {
        // A turning arm sweeps a disc round its pivot.
        const Vector3 pivot = spin->move ? spin->move->transform.Position() : e.transform().Position();
        const float cx = f.Lateral(pivot), cz = f.Ahead(pivot);
        float r = 0.0f;
        for (float x : {x0, x1})
            for (float z : {z0, z1})
                r = std::max(r, std::hypot(x - cx, z - cz));
        band(Band{cz - r, cz + r, cx, r, -5.0f, false});
        return;
    }
    float w = 0.0f;
    if (dynamic_cast<BlobElement*>(&e))
        w = judge.growthWeight;
    else if (dynamic_cast<CoinElement*>(&e))
        w = 1.0f;
    else if (dynamic_cast<KeyElement*>(&e))
        w = 2.0f;
    else if (auto* gate = dynamic_cast<GateElement*>(&e))
        w = gate->Grows() != judge.gateMisread ? (judge.growthWeight > 0.0f ? 3.0f : -1.0f) : -4.0f;
    else if (auto* balloon = dynamic_cast<BonusCoinElement*>(&e))
    {
        // Only the centre pays; everything else lands.
        const Vector3 c = balloon->Centre();
        band(Band{f.Ahead(c) - 1.0f, f.Ahead(c) + 1.0f, f.Lateral(c), judge.balloonHalf, 4.0f, true});
        return;
    }
    else if (dynamic_cast<SpeedUp*>(&e))
        w = 0.3f;
    else if (dynamic_cast<SimpleObstacle*>(&e) || dynamic_cast<BlockObstacle*>(&e) ||
             dynamic_cast<BoxObstacle*>(&e) || dynamic_cast<BreakObstacle*>(&e))
        w = -5.0f;
    if (w != 0.0f) whole(w);
}

// How far the blob reaches to either side of its centre line now: its attached parts' volumes.
float HalfWidth(const Character& c)
{
    const Blob* blob = c.GetBlob();
    const Transform* head = c.Head();
    if (!blob || !head) return BLOB_HALF_WIDTH;
    const Vector3 right = c.transform().Right();
    const Vector3 centre = head->Position();
    float half = 0.0f;
    for (TriggerVolume* v : blob->Object()->GetComponentsInChildren<TriggerVolume>())
    {
        if (!v->Enabled()) continue;
        const Bounds b = v->WorldBounds();
        half = std::max(half, std::fabs(Dot(b.center - centre, right)) + SideExtent(b, right));
    }
    return half > 0.0f ? half : BLOB_HALF_WIDTH * blob->Size();
}

uint32_t Mix(uint32_t h, uint32_t v)
{
    return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2));
}
} // namespace

Bot::Bot(std::string kind) : m_kind(std::move(kind))
{
    m_rng.seed(static_cast<uint32_t>(Random::Seed() * 2654435761ull) ^ 0x5EED5u);
    m_salt = m_rng();
}

const std::vector<std::string>& Bot::Kinds()
{
    static const std::vector<std::string> kinds{"none", "steer", "strong", "novice"};
    return kinds;
}

void Bot::Step(World& world, InputState& input)
{
    Gameplay* game = Gameplay::Instance;
    if (m_kind != "none") Steer(world, game, input);
    m_screens.Step(world);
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

bool Bot::Misjudges(const Element& e) const
{
    // Stable for one element through the run, different from run to run.
    float p = e.Position();
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    uint32_t h = Mix(Mix(m_salt, bits), static_cast<uint32_t>(e.Object()->Path().size()));
    h = Mix(h, static_cast<uint32_t>(e.Object()->transform.GetSiblingIndex()));
    return h % 100u < 35u;
}

void Bot::Survey(Gameplay& game, float lookahead, std::vector<Mark>& out)
{
    out.clear();
    Character* c = game.GetCharacter();
    Level* level = game.GetLevel();
    if (!c || !level || level->levelParts.empty()) return;
    const bool novice = m_kind == "novice";
    Judge judge;
    judge.speed = game.Speed();
    if (m_kind == "strong")
    {
        judge.predictsMovers = true;
        const Blob* blob = c->GetBlob();
        // A whole blob much past size 1.2 no longer fits between two pillars or through a
        // missing block, so the strong bot stops growing there.
        if (blob && HalfWidth(*c) >= 0.7f * blob->Size())
            judge.growthWeight = blob->Size() < 1.15f ? 2.5f : (blob->Size() < 1.25f ? 0.2f : -1.5f);
    }
    if (novice)
    {
        judge.knowsStrengths = false;
        judge.balloonHalf = 0.9f;
    }
    const LayerMask elementLayers = GameConst::Data().elementLayer;
    float base = -level->travelDistance; // road distance to the start of the section in hand
    for (size_t i = static_cast<size_t>(std::max(0, level->iPath));
         i < level->levelParts.size() && base < lookahead; ++i)
    {
        LevelPart* part = level->levelParts[i].Get();
        if (!part) break;
        const bool road = dynamic_cast<RoadCreator::GroupPath*>(part) != nullptr;
        m_volumes.clear();
        part->Object()->GetComponentsInChildren(m_volumes);
        for (TriggerVolume* volume : m_volumes)
        {
            if (!volume->Enabled() || !elementLayers.Contains(volume->Object()->layer)) continue;
            Element* e = Element::ContactTarget(*volume->Object());
            if (!e) continue;
            // A road element stands at its distance and lane, turned along the road; flight and
            // finish sections run straight along their own forward axis.
            RoadFrame f = road ? RoadFrame{&e->transform(), base + e->Position(), e->Lane()}
                               : RoadFrame{&part->transform(), base, 0.0f};
            const float ahead = f.Ahead(volume->transform().Position());
            if (ahead < -6.0f || ahead > lookahead + 6.0f) continue;
            if (novice) judge.gateMisread = Misjudges(*e);
            Appraise(*e, *volume, f, judge,
                     [&](const Band& b)
                     {
                         if (b.farAhead < -0.5f || b.nearAhead > lookahead) return;
                         out.push_back({b.nearAhead, b.farAhead, b.lateral, b.half, b.weight, b.centreOnly});
                     });
        }
        base += part->Length();
    }
}

float Bot::ChooseLane(Gameplay& game, float currentLane)
{
    Character* c = game.GetCharacter();
    if (!c) return 0.0f;
    const Blob* blob = c->GetBlob();
    const float blobHalf = 0.55f * (blob ? blob->Size() : 1.0f);
    Survey(game, LOOK_AHEAD, m_marks);

    constexpr int LANES = 27;
    m_scores.assign(LANES, 0.0f);
    auto laneAt = [](int i) { return -LANE_LIMIT + 2.0f * LANE_LIMIT * static_cast<float>(i) / (LANES - 1); };
    for (const Mark& m : m_marks)
    {
        const float ahead = 0.5f * (m.nearAhead + m.farAhead);
        if (ahead < -0.5f || ahead > LOOK_AHEAD) continue;
        const float nearness = 1.0f / (1.0f + std::max(ahead, 0.0f) / 6.0f);
        for (int i = 0; i < LANES; ++i)
            if (std::fabs(laneAt(i) - m.lateral) < m.half + blobHalf)
                m_scores[static_cast<size_t>(i)] += m.weight * nearness;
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

float Bot::PlanLane(const std::vector<Mark>& marks, float lane, float halfWidth, float lateralPerUnit,
                    float lookahead)
{
    const int slices = std::max(3, static_cast<int>(lookahead / PLAN_SLICE));
    std::vector<float> worth(static_cast<size_t>(slices * PLAN_LANES), 0.0f);
    for (const Mark& m : marks)
    {
        if (m.farAhead < 0.0f || m.nearAhead > lookahead) continue;
        // Harm also claims a slice on each side: the blob crosses a slice while it moves sideways,
        // and a plan that leaves its dodge to the last slice is late by the time the keys act.
        const float pad = m.weight < 0.0f ? PLAN_SLICE : 0.0f;
        const int s0 = std::max(0, static_cast<int>(std::floor((m.nearAhead - pad) / PLAN_SLICE)));
        const int s1 = std::min(slices - 1, static_cast<int>(std::floor((m.farAhead + pad) / PLAN_SLICE)));
        for (int l = 0; l < PLAN_LANES; ++l)
        {
            const float d = std::fabs(PlanLaneAt(l) - m.lateral);
            // Harm is given a little room to spare; a prize must really be touched.
            const float margin = m.weight < 0.0f ? 0.05f : -0.1f;
            if (m.centreOnly ? d > m.half : d >= m.half + halfWidth + margin) continue;
            for (int s = s0; s <= s1; ++s)
                worth[static_cast<size_t>(s * PLAN_LANES + l)] += m.weight;
        }
    }
    // Backward pass: the best worth from each slice and lane to the end of the view, moving at
    // most `reach` lanes per slice.
    const int reach = std::max(1, static_cast<int>(lateralPerUnit * PLAN_SLICE / PLAN_LANE_STEP));
    std::vector<float> best(static_cast<size_t>(PLAN_LANES), 0.0f), next(static_cast<size_t>(PLAN_LANES));
    std::vector<int> choice(static_cast<size_t>(slices * PLAN_LANES), 0);
    for (int s = slices - 1; s >= 0; --s)
    {
        for (int l = 0; l < PLAN_LANES; ++l)
        {
            float bestNext = -1e30f;
            int bestLane = l;
            for (int d = -reach; d <= reach; ++d)
            {
                const int n = l + d;
                if (n < 0 || n >= PLAN_LANES) continue;
                // Moving costs a little, so the bot keeps its lane when nothing is at stake.
                const float v = best[static_cast<size_t>(n)] - 0.02f * static_cast<float>(std::abs(d));
                if (v > bestNext)
                {
                    bestNext = v;
                    bestLane = n;
                }
            }
            next[static_cast<size_t>(l)] = worth[static_cast<size_t>(s * PLAN_LANES + l)] + bestNext;
            choice[static_cast<size_t>(s * PLAN_LANES + l)] = bestLane;
        }
        best.swap(next);
    }
    int l =
        std::clamp(static_cast<int>(std::lround((lane + LANE_LIMIT) / PLAN_LANE_STEP)), 0, PLAN_LANES - 1);
    // Head for where the best path is one slice on; further would cut the corners it goes round.
    return PlanLaneAt(choice[static_cast<size_t>(l)]);
}

void Bot::Drag(InputState& input, Gameplay& game, float target)
{
    Character* c = game.GetCharacter();
    Camera* camera = game.GetCamera() ? game.GetCamera() : Camera::Main();
    if (!c || !camera) return;
    const Vector2 screen = input.PixelsFromNormalized({1.0f, 1.0f});
    if (!m_dragging)
    {
        m_pointer = 0.5f * screen;
        input.OnPointerDown(m_pointer);
        m_dragging = true;
        return;
    }
    // How far the drag's target moves per pixel here, through the camera as the steering maps it.
    const float a = camera->ScreenToWorldPoint({m_pointer.x, m_pointer.y, Character::TOUCH_DEPTH}).x;
    const float b = camera->ScreenToWorldPoint({m_pointer.x + 100.0f, m_pointer.y, Character::TOUCH_DEPTH}).x;
    const float perPixel = (b - a) / 100.0f * Character::DRAG_GAIN;
    if (std::fabs(perPixel) < 1e-5f) return;
    // Half the remaining way each frame, like a thumb chasing a spot.
    m_pointer.x = std::clamp(m_pointer.x + 0.5f * (target - c->num) / perPixel, 0.0f, screen.x);
    input.OnPointerMove(m_pointer);
}

void Bot::Steer(World& world, Gameplay* game, InputState& input)
{
    Character* c = game ? game->GetCharacter() : nullptr;
    if (!c || !c->Head() || !game->IsPlaying() || game->Finished())
    {
        Hold(input, 0);
        if (m_dragging) input.OnPointerUp();
        m_dragging = false;
        return;
    }
    const float x = c->Head()->LocalPosition().x;
    if (m_kind == "steer")
    {
        const float target = ChooseLane(*game, x);
        // A dead band so the keys do not flicker around the chosen lane.
        constexpr float SLACK = 0.12f;
        Hold(input, x < target - SLACK ? 1 : (x > target + SLACK ? -1 : 0));
        return;
    }
    const float speed = std::max(1.0f, game->Speed());
    const float halfWidth = HalfWidth(*c);
    if (m_kind == "strong")
    {
        // Replanning every other frame is plenty at running speed.
        if (world.time.frameCount % 2 == 0 || m_marks.empty())
        {
            Survey(*game, STRONG_LOOK_AHEAD, m_marks);
            m_aim = PlanLane(m_marks, x, halfWidth, 0.8f * c->swipeSpeed / speed, STRONG_LOOK_AHEAD);
        }
        constexpr float SLACK = 0.09f;
        Hold(input, x < m_aim - SLACK ? 1 : (x > m_aim + SLACK ? -1 : 0));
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
        Survey(*game, NOVICE_LOOK_AHEAD, m_marks);
        const float goal =
            PlanLane(m_marks, x, 0.8f * halfWidth, 0.5f * c->swipeSpeed / speed, NOVICE_LOOK_AHEAD);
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
    Drag(input, *game, m_aim);
}
