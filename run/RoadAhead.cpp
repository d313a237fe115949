#include "run/RoadAhead.h"

#include "core/GameConst.h"
#include "elements/BonusCoinElement.h"
#include "elements/GateElement.h"
#include "elements/Movers.h"
#include "elements/Obstacles.h"
#include "elements/Pickups.h"
#include "elements/SlotObstacles.h"
#include "level/Level.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "player/Blob.h"
#include "player/Character.h"
#include "run/Gameplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace sq;

namespace
{
// Half the blob's width at size 1, arms included.
constexpr float BLOB_HALF_WIDTH = 0.74f;

// Where things are, seen from the road: a frame whose local x runs across the road and z along
// it, with the road distance and lateral offset of its origin.
struct RoadFrame
{
    const Matrix4x4& toLocal;
    float ahead;   // road distance from the runner to the frame's origin
    float lateral; // the frame origin's offset from the centre line
    Vector3 Local(const Vector3& world) const { return TransformPoint(toLocal, world); }
    float Ahead(const Vector3& world) const { return ahead + Local(world).z; }
    float Lateral(const Vector3& world) const { return lateral + Local(world).x; }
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
        const Vector3 local = f.Local(p);
        const float x = f.lateral + local.x, z = f.ahead + local.z;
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

uint32_t Mix(uint32_t h, uint32_t v)
{
    return h ^ (v + 0x9E3779B9u + (h << 6) + (h >> 2));
}

bool Is(const Element& e, const char* type)
{
    return std::strcmp(e.TypeName(), type) == 0;
}

// What a contact with this element is worth to the run, as bands of road; slot rows give a band
// per slot, and moving obstacles the stretch they sweep (or, foreseen, where they will be).
template <class F>
void Appraise(RoadKind kind, Element& e, float x0, float x1, float z0, float z1, const RoadFrame& f,
              const RoadJudge& judge, bool gateMisread, F&& band)
{
    auto whole = [&](float weight) {
        band(RoadMark{z0, z1, 0.5f * (x0 + x1), 0.5f * (x1 - x0), weight, false});
    };
    auto slotsOf = [&](const std::vector<Ref<SceneObject>>& slots, auto weightOf, bool centreOnly)
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (SceneObject* s = slots[i].Get())
                band(RoadMark{z0, z1, f.Lateral(s->transform.Position()),
                              std::fabs(s->transform.LossyScale().x) * 0.5f, weightOf(i), centreOnly});
    };
    switch (kind)
    {
    case RoadKind::Strength:
    {
        auto& m = static_cast<MaterialObstacle&>(e);
        // Only the body pushes through a block, so the blob's centre decides the slot.
        slotsOf(
            m.blockMaterials,
            [&](size_t i)
            {
                const int s = i < m.values.size() ? m.values[i] : 0;
                if (s < 0) return 0.5f;
                return judge.knowsStrengths ? -1.5f * static_cast<float>(s + 1) : -3.0f;
            },
            true);
        return;
    }
    case RoadKind::Cubes:
    {
        auto& cubes = static_cast<CubeObstacle&>(e);
        slotsOf(
            cubes.cubes,
            [&](size_t i) { return i < cubes.values.size() && cubes.values[i] > 0 ? -5.0f : 0.0f; }, false);
        return;
    }
    case RoadKind::Patrol:
    {
        auto& p = static_cast<PatrolObstacle&>(e);
        const Transform* parent = p.move ? p.move->transform.Parent() : nullptr;
        if (!parent)
        {
            whole(-5.0f);
            return;
        }
        const float half = 0.5f * (x1 - x0), depth = 0.5f * (z1 - z0);
        if (judge.predictsMovers && p.mySequence.IsActive())
        {
            const float zNow = 0.5f * (z0 + z1);
            const float seconds = std::max(0.0f, zNow) / std::max(1.0f, judge.speed);
            const Vector3 at = parent->TransformPoint(p.LocalPositionAhead(seconds));
            // The guess grows less sure the further off the meeting is.
            const float doubt = 0.2f + 0.15f * seconds;
            band(RoadMark{z0, z1, f.Lateral(at), half + doubt, -5.0f, false});
            return;
        }
        // Wherever the mover is now, all of its way between the two ends is unsafe.
        const Vector3 start = f.Local(parent->TransformPoint(p.start)),
                      end = f.Local(parent->TransformPoint(p.end));
        const float a = f.lateral + start.x, b = f.lateral + end.x;
        const float za = f.ahead + start.z, zb = f.ahead + end.z;
        band(RoadMark{std::min(za, zb) - depth, std::max(za, zb) + depth, 0.5f * (a + b),
                      0.5f * std::fabs(a - b) + half, -5.0f, false});
        return;
    }
    case RoadKind::Spin:
    {
        auto& spin = static_cast<SpinObstacle&>(e);
        // A turning arm sweeps a disc round its pivot.
        const Vector3 pivot = f.Local(spin.move ? spin.move->transform.Position() : e.transform().Position());
        const float cx = f.lateral + pivot.x, cz = f.ahead + pivot.z;
        float r = 0.0f;
        for (float x : {x0, x1})
            for (float z : {z0, z1})
                r = std::max(r, std::hypot(x - cx, z - cz));
        band(RoadMark{cz - r, cz + r, cx, r, -5.0f, false});
        return;
    }
    case RoadKind::Balloon:
    {
        // Only the centre pays; everything else lands.
        const Vector3 c = f.Local(static_cast<BonusCoinElement&>(e).Centre());
        const float ahead = f.ahead + c.z;
        band(RoadMark{ahead - 1.0f, ahead + 1.0f, f.lateral + c.x, judge.balloonHalf, 4.0f, true});
        return;
    }
    case RoadKind::Growth:
        whole(judge.growthWeight);
        return;
    case RoadKind::Gem:
        whole(1.0f);
        return;
    case RoadKind::Key:
        whole(2.0f);
        return;
    case RoadKind::Gate:
        // A shrinking gate takes 0.2 of size, more than the strongest block's 0.15.
        whole(static_cast<GateElement&>(e).Grows() != gateMisread ? (judge.growthWeight > 0.0f ? 3.0f : -1.0f)
                                                                  : -6.0f);
        return;
    case RoadKind::SpeedPad:
        whole(0.3f);
        return;
    case RoadKind::Harm:
        whole(-5.0f);
        return;
    }
}
} // namespace

RoadAhead::RoadAhead()
{
    // Room for a blob's part volumes and a section's tree, so that measuring does not allocate.
    m_scratch.reserve(256);
    m_blobParts.reserve(64);
}

RoadAhead::SectionList& RoadAhead::ListOf(Level& level, size_t index)
{
    if (m_level.Get() != &level)
    {
        m_level = &level;
        m_sections.clear();
    }
    if (m_sections.size() < level.levelParts.size()) m_sections.resize(level.levelParts.size());
    SectionList& list = m_sections[index];
    if (list.built) return list;
    list.built = true;
    LevelPart* part = level.levelParts[index].Get();
    list.road = part && std::strcmp(part->TypeName(), RoadCreator::GroupPath::TYPE) == 0;
    if (!part) return list;
    // Inactive volumes too: finish gates and the like are switched on when their section begins.
    m_scratch.clear();
    part->Object()->GetComponentsInChildren(m_scratch, true);
    for (TriggerVolume* volume : m_scratch)
    {
        Element* e = volume->Object()->GetComponentInParent<Element>();
        if (!e) continue;
        RoadKind kind;
        if (Is(*e, MaterialObstacle::TYPE))
            kind = RoadKind::Strength;
        else if (Is(*e, CubeObstacle::TYPE))
            kind = RoadKind::Cubes;
        else if (Is(*e, PatrolObstacle::TYPE))
            kind = RoadKind::Patrol;
        else if (Is(*e, SpinObstacle::TYPE))
            kind = RoadKind::Spin;
        else if (Is(*e, BlobElement::TYPE))
            kind = RoadKind::Growth;
        else if (Is(*e, CoinElement::TYPE))
            kind = RoadKind::Gem;
        else if (Is(*e, KeyElement::TYPE))
            kind = RoadKind::Key;
        else if (Is(*e, GateElement::TYPE))
            kind = RoadKind::Gate;
        else if (Is(*e, BonusCoinElement::TYPE))
            kind = RoadKind::Balloon;
        else if (Is(*e, SpeedUp::TYPE))
            kind = RoadKind::SpeedPad;
        else if (Is(*e, SimpleObstacle::TYPE) || Is(*e, BlockObstacle::TYPE) || Is(*e, BoxObstacle::TYPE) ||
                 Is(*e, BreakObstacle::TYPE))
            kind = RoadKind::Harm;
        else
            continue; // springs, kickers and groups are neither sought nor avoided
        list.entries.push_back({volume, e, kind, static_cast<uint32_t>(e->Object()->Path().size())});
    }
    return list;
}

bool RoadAhead::Misjudges(const Element& e, const Entry& entry, const RoadJudge& judge) const
{
    // Stable for one element through the run, different from run to run.
    float p = e.Position();
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    uint32_t h = Mix(Mix(judge.salt, bits), entry.pathLength);
    h = Mix(h, static_cast<uint32_t>(e.Object()->transform.GetSiblingIndex()));
    return h % 100u < judge.gateMisreadPercent;
}

const Matrix4x4& RoadAhead::Read(Entry& entry, const Transform& frame, const TriggerVolume& volume)
{
    // A pose number rises with every change after the pose was last read, so equal numbers mean
    // bit for bit the same matrices as last time.
    if (!entry.framed || entry.framePose != frame.PoseVersion())
    {
        entry.toLocal = frame.WorldToLocal();
        entry.framePose = frame.PoseVersion();
        entry.framed = true;
        entry.placed = entry.measured = false;
    }
    const Transform& at = volume.transform();
    if (!entry.placed || entry.volumePose != at.PoseVersion())
    {
        entry.aheadLocal = TransformPoint(entry.toLocal, at.Position()).z;
        entry.volumePose = at.PoseVersion();
        entry.placed = true;
        entry.measured = false;
    }
    return entry.toLocal;
}

bool RoadAhead::ReadExtent(Entry& entry, const TriggerVolume& volume, float lateral, float ahead, float& x0,
                           float& x1, float& z0, float& z1)
{
    if (!entry.measured || std::memcmp(&entry.center, &volume.center, sizeof(Vector3)) != 0 ||
        std::memcmp(&entry.size, &volume.size, sizeof(Vector3)) != 0)
    {
        // The box's corners in the frame: adding the frame's place keeps their order, so the
        // extent is the place plus the corners' own least and greatest.
        const Bounds b = volume.WorldBounds();
        float lx0 = std::numeric_limits<float>::infinity(), lz0 = lx0, lx1 = -lx0, lz1 = -lx0;
        bool finite = true;
        for (int c = 0; c < 8; ++c)
        {
            const Vector3 p =
                b.center + Vector3((c & 1) ? b.extents.x : -b.extents.x, (c & 2) ? b.extents.y : -b.extents.y,
                                   (c & 4) ? b.extents.z : -b.extents.z);
            const Vector3 local = TransformPoint(entry.toLocal, p);
            finite = finite && std::isfinite(local.x) && std::isfinite(local.z);
            lx0 = std::min(lx0, local.x);
            lx1 = std::max(lx1, local.x);
            lz0 = std::min(lz0, local.z);
            lz1 = std::max(lz1, local.z);
        }
        entry.corners = {lx0, lx1, lz0, lz1};
        entry.center = volume.center;
        entry.size = volume.size;
        entry.measured = finite;
        if (!finite) return false;
    }
    // Where a sum is not a number or leaves the range the plain reading starts from, it decides.
    if (!std::isfinite(lateral) || !std::isfinite(ahead)) return false;
    x0 = std::min(1e9f, lateral + entry.corners[0]);
    x1 = std::max(-1e9f, lateral + entry.corners[1]);
    z0 = std::min(1e9f, ahead + entry.corners[2]);
    z1 = std::max(-1e9f, ahead + entry.corners[3]);
    return true;
}

void RoadAhead::Survey(Gameplay& game, float lookahead, const RoadJudge& judge, std::vector<RoadMark>& out)
{
    out.clear();
    Character* c = game.GetCharacter();
    Level* level = game.GetLevel();
    if (!c || !level || level->levelParts.empty()) return;
    const LayerMask elementLayers = GameConst::Data().elementLayer;
    float base = -level->travelDistance; // road distance to the start of the section in hand
    for (size_t i = static_cast<size_t>(std::max(0, level->iPath));
         i < level->levelParts.size() && base < lookahead; ++i)
    {
        LevelPart* part = level->levelParts[i].Get();
        if (!part) break;
        SectionList& list = ListOf(*level, i);
        for (Entry& entry : list.entries)
        {
            TriggerVolume* volume = entry.volume.Get();
            Element* e = entry.element.Get();
            if (!volume || !e) continue;
            const SceneObject& owner = *volume->Object();
            if (!owner.ActiveInHierarchy() || !volume->Enabled() || !elementLayers.Contains(owner.layer))
                continue;
            const RoadFrame f{Read(entry, list.road ? e->transform() : part->transform(), *volume),
                              list.road ? base + e->Position() : base, list.road ? e->Lane() : 0.0f};
            const float ahead = f.ahead + entry.aheadLocal;
            if (ahead < -6.0f || ahead > lookahead + 6.0f) continue;
            float x0, x1, z0, z1;
            if (!ReadExtent(entry, *volume, f.lateral, f.ahead, x0, x1, z0, z1))
                Extent(*volume, f, x0, x1, z0, z1);
            const bool gateMisread =
                judge.gateMisreadPercent > 0 && entry.kind == RoadKind::Gate && Misjudges(*e, entry, judge);
            Appraise(entry.kind, *e, x0, x1, z0, z1, f, judge, gateMisread,
                     [&](const RoadMark& b)
                     {
                         if (b.farAhead < -0.5f || b.nearAhead > lookahead) return;
                         out.push_back(b);
                     });
        }
        base += part->Length();
    }
}

float RoadAhead::HalfWidth(const Character& c)
{
    Blob* blob = c.GetBlob();
    const Transform* head = c.Head();
    if (!blob || !head) return BLOB_HALF_WIDTH;
    const Vector3 right = c.transform().Right();
    const Vector3 centre = head->Position();
    float half = 0.0f;
    // The blob's part volumes are listed again only when the world's tree has changed: parts come,
    // go and turn on or off only with a change that the tree's number counts.
    const uint64_t tree = blob->world().TreeVersion();
    if (m_blob.Get() != blob || tree != m_blobTree)
    {
        m_blob = blob;
        m_blobTree = tree;
        m_blobParts.clear();
        blob->Object()->GetComponentsInChildren(m_blobParts);
    }
    for (TriggerVolume* v : m_blobParts)
    {
        if (!v->Enabled()) continue;
        const Bounds b = v->WorldBounds();
        half = std::max(half, std::fabs(Dot(b.center - centre, right)) + SideExtent(b, right));
    }
    return half > 0.0f ? half : BLOB_HALF_WIDTH * blob->Size();
}
