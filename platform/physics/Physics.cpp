#include "platform/physics/Physics.h"

#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sq
{
Physics::Physics()
{
    for (auto& row : m_matrix)
        row = 0xFFFFFFFFu;
    m_entries.reserve(512);
    m_order.reserve(512);
    m_openDynamic.reserve(64);
    m_openStatic.reserve(256);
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
    m_order.push_back(static_cast<uint32_t>(m_entries.size()));
    m_entries.push_back({v, {}, {}, 0.0f, false, false});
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
        m_order.erase(std::find(m_order.begin(), m_order.end(), removed));
        if (removed != last) *std::find(m_order.begin(), m_order.end(), last) = removed;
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
    for (Entry& e : m_entries)
    {
        Bounds b = e.volume->WorldBounds();
        e.min = b.Min();
        e.max = b.Max();
        e.dynamic = e.volume->dynamic;
        // A box whose z range is not a number touches nothing; it sorts last and the sweep skips it.
        e.untouchable = std::isnan(e.min.z) || std::isnan(e.max.z);
        e.key = e.untouchable ? std::numeric_limits<float>::infinity() : e.min.z;
    }
    // Insertion sort: the order of the last step is nearly right, so this is close to one pass.
    for (size_t i = 1; i < m_order.size(); ++i)
    {
        uint32_t moving = m_order[i];
        float key = m_entries[moving].key;
        size_t j = i;
        for (; j > 0 && m_entries[m_order[j - 1]].key > key; --j)
            m_order[j] = m_order[j - 1];
        m_order[j] = moving;
    }

    m_current.clear();
    m_begun.clear();
    m_openDynamic.clear();
    m_openStatic.clear();
    // Sweep up the road. Each open volume starts no higher than the current one, so it overlaps it
    // in z exactly when it reaches up to the current one's start; one that does not never reaches a
    // later volume either and is closed. Static volumes only ever meet dynamic ones.
    auto meetOpen = [this](std::vector<uint32_t>& open, uint32_t current)
    {
        float start = m_entries[current].min.z;
        for (size_t k = 0; k < open.size();)
        {
            uint32_t other = open[k];
            if (!(m_entries[other].max.z >= start))
            {
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            Consider(current, other);
            ++k;
        }
    };
    for (uint32_t i : m_order)
    {
        const Entry& e = m_entries[i];
        if (e.untouchable) continue;
        meetOpen(m_openDynamic, i);
        if (e.dynamic)
        {
            meetOpen(m_openStatic, i);
            m_openDynamic.push_back(i);
        }
        else
            m_openStatic.push_back(i);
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
