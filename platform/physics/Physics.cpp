#include "platform/physics/Physics.h"

#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sq
{
Physics::Physics()
{
    for (auto& row : m_matrix)
        row = 0xFFFFFFFFu;
    m_entries.reserve(512);
    m_order.reserve(512);
    m_previous.reserve(256);
    m_current.reserve(256);
    m_begun.reserve(64);
}

void Physics::SetLayerCollision(int a, int b, bool collide)
{
    if (a < 0 || b < 0 || a >= LAYER_COUNT || b >= LAYER_COUNT) return;
    if (collide)
    {
        m_matrix[a] |= 1u << b;
        m_matrix[b] |= 1u << a;
    }
    else
    {
        m_matrix[a] &= ~(1u << b);
        m_matrix[b] &= ~(1u << a);
    }
}

bool Physics::LayersCollide(int a, int b) const
{
    if (a < 0 || b < 0 || a >= LAYER_COUNT || b >= LAYER_COUNT) return false;
    return (m_matrix[a] >> b) & 1u;
}

void Physics::Add(TriggerVolume* v)
{
    if (v->m_id == 0) v->m_id = m_nextId++;
    m_order.push_back({0.0f, static_cast<uint32_t>(m_entries.size()), false});
    m_entries.push_back({v, &v->Object()->transform, {}, {}, 0, {}, {}, false, false, false});
}

void Physics::Remove(TriggerVolume* v)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [v](const Entry& e) { return e.volume == v; });
    if (it != m_entries.end())
    {
        auto removed = static_cast<uint32_t>(it - m_entries.begin());
        auto last = static_cast<uint32_t>(m_entries.size() - 1);
        *it = m_entries.back();
        m_entries.pop_back();
        // The sort order keeps its shape: the removed entry leaves it, the moved one is renamed.
        auto named = [](uint32_t entry) { return [entry](const Sorted& s) { return s.entry == entry; }; };
        m_order.erase(std::find_if(m_order.begin(), m_order.end(), named(removed)));
        if (removed != last) std::find_if(m_order.begin(), m_order.end(), named(last))->entry = removed;
    }
    // Leaving the world ends its contacts, so coming back begins them anew.
    uint64_t id = v->m_id;
    m_previous.erase(std::remove_if(m_previous.begin(), m_previous.end(),
                                    [id](uint64_t k) { return (k >> 32) == id || (k & 0xFFFFFFFFu) == id; }),
                     m_previous.end());
}

bool Physics::Interacts(const TriggerVolume& a, const TriggerVolume& b) const
{
    int la = a.Layer(), lb = b.Layer();
    return LayersCollide(la, lb) && ((a.mask >> lb) & 1u) && ((b.mask >> la) & 1u);
}

void Physics::Step()
{
    // In last step's order, so that the entries are visited as the sort will want them, and sorted
    // by insertion on the way: the order of the last step is nearly right, so this is close to one
    // pass.
    float longest = 0.0f; // the longest z range: how far back a box can start and still reach
    for (size_t i = 0; i < m_order.size(); ++i)
    {
        Sorted item = m_order[i];
        Entry& e = m_entries[item.entry];
        const TriggerVolume& v = *e.volume;
        // Bit for bit: an unchanged box needs no new corners (a NaN stays the same NaN).
        if (!(e.known && e.poseVersion == e.transform->PoseVersion() &&
              std::memcmp(&e.center, &v.center, sizeof(Vector3)) == 0 &&
              std::memcmp(&e.size, &v.size, sizeof(Vector3)) == 0))
        {
            Bounds b = v.WorldBounds();
            e.poseVersion = e.transform->PoseVersion();
            e.center = v.center;
            e.size = v.size;
            e.known = true;
            e.min = b.Min();
            e.max = b.Max();
            // A box whose z range is not a number touches nothing; it sorts last and the sweep skips it.
            e.untouchable = std::isnan(e.min.z) || std::isnan(e.max.z);
        }
        e.dynamic = v.dynamic;
        item.key = e.untouchable ? std::numeric_limits<float>::infinity() : e.min.z;
        item.dynamic = e.dynamic;
        if (!e.untouchable) longest = std::max(longest, e.max.z - e.min.z);
        size_t j = i;
        for (; j > 0 && m_order[j - 1].key > item.key; --j)
            m_order[j] = m_order[j - 1];
        m_order[j] = item;
    }

    m_current.clear();
    m_begun.clear();
    // Each pair with a dynamic volume is found once: by the earlier of the two looking ahead to the
    // boxes that start within its range, or, when the earlier one is static, by the dynamic one
    // looking back over the boxes that start close enough to reach it.
    const auto count = static_cast<ptrdiff_t>(m_order.size());
    for (ptrdiff_t p = 0; p < count; ++p)
    {
        if (!m_order[p].dynamic) continue;
        uint32_t i = m_order[p].entry;
        const Entry& e = m_entries[i];
        if (e.untouchable) continue;
        for (ptrdiff_t q = p + 1; q < count && m_order[q].key <= e.max.z; ++q)
            Consider(i, m_order[q].entry);
        // Widened by a rounding's worth, so that no box is missed; Consider decides exactly.
        float reach = e.min.z - longest - (std::fabs(e.min.z) + longest) * 1e-6f - 1e-6f;
        for (ptrdiff_t q = p - 1; q >= 0 && !(m_order[q].key < reach); --q)
            if (!m_order[q].dynamic) Consider(i, m_order[q].entry);
    }
    std::sort(m_current.begin(), m_current.end());
    m_previous.swap(m_current);
    std::sort(m_begun.begin(), m_begun.end(),
              [](const Contact& x, const Contact& y) { return x.order < y.order; });

    // Reports may disable or destroy volumes; each pair is checked again before its report.
    for (size_t i = 0; i < m_begun.size(); ++i)
    {
        Contact c = m_begun[i];
        if (!std::binary_search(m_previous.begin(), m_previous.end(), c.key)) continue;
        Report(c.a, c.b);
    }
}

void Physics::Consider(uint32_t i, uint32_t j)
{
    const Entry& p = m_entries[i];
    const Entry& q = m_entries[j];
    // The same comparisons as Bounds::Intersects, on the same corners.
    if (!(p.min.x <= q.max.x && p.max.x >= q.min.x && p.min.y <= q.max.y && p.max.y >= q.min.y &&
          p.min.z <= q.max.z && p.max.z >= q.min.z))
        return;
    // Named as an all-pairs search meets them: the dynamic volume first, of two the earlier added.
    uint32_t first = i, second = j;
    if (p.dynamic == q.dynamic ? j < i : q.dynamic) std::swap(first, second);
    TriggerVolume* a = m_entries[first].volume;
    TriggerVolume* b = m_entries[second].volume;
    if (!Interacts(*a, *b)) return;
    uint32_t lo = std::min(a->m_id, b->m_id), hi = std::max(a->m_id, b->m_id);
    uint64_t key = (static_cast<uint64_t>(lo) << 32) | hi;
    m_current.push_back(key);
    if (!std::binary_search(m_previous.begin(), m_previous.end(), key))
        m_begun.push_back({(static_cast<uint64_t>(first) << 32) | second, key, a, b});
}

void Physics::Report(TriggerVolume* a, TriggerVolume* b)
{
    Ref<TriggerVolume> ra(a), rb(b);
    auto deliver = [](Ref<TriggerVolume>& self, Ref<TriggerVolume>& other)
    {
        if (!self || !other || !self->IsActiveAndEnabled() || !other->IsActiveAndEnabled()) return;
        SceneObject* o = self->Object();
        const auto& comps = o->Components();
        for (size_t i = 0; i < comps.size(); ++i)
        {
            Component* c = comps[i].get();
            if (c->IsActiveAndEnabled() && other)
                o->world().Guarded(c, EngineCall::OnTriggerEnter, [c, &other] { c->OnTriggerEnter(*other); });
            if (!self || !other) return;
        }
    };
    deliver(ra, rb);
    deliver(rb, ra);
}

void TriggerVolume::Fields(FieldVisitor& v)
{
    v.Field("center", center);
    v.Field("size", size);
    int m = static_cast<int>(mask);
    v.Field("mask", m);
    mask = static_cast<uint32_t>(m);
    v.Field("dynamic", dynamic);
}

void TriggerVolume::OnEnable()
{
    // Contacts hold the volume through a Ref; its life block is made now rather than mid-frame.
    LifeBlockOf();
    world().physics().Add(this);
}
void TriggerVolume::OnDisable()
{
    world().physics().Remove(this);
}

int TriggerVolume::Layer() const
{
    return Object()->layer;
}

Bounds TriggerVolume::WorldBounds() const
{
    const Matrix4x4& m = Object()->transform.LocalToWorld();
    Vector3 c = sq::TransformPoint(m, center);
    Vector3 e = size * 0.5f;
    Vector3 ext{std::fabs(m[0][0]) * e.x + std::fabs(m[1][0]) * e.y + std::fabs(m[2][0]) * e.z,
                std::fabs(m[0][1]) * e.x + std::fabs(m[1][1]) * e.y + std::fabs(m[2][1]) * e.z,
                std::fabs(m[0][2]) * e.x + std::fabs(m[1][2]) * e.y + std::fabs(m[2][2]) * e.z};
    return {c, ext};
}
} // namespace sq
namespace sq
{
SQ_REGISTER_COMPONENT(TriggerVolume)
}
