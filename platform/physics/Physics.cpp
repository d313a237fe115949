#include "platform/physics/Physics.h"

#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

#include <algorithm>
#include <cmath>

namespace sq
{
Physics::Physics()
{
    for (auto& row : m_matrix)
        row = 0xFFFFFFFFu;
    m_entries.reserve(512);
    m_dynamic.reserve(32);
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
    m_entries.push_back({v, {}});
}

void Physics::Remove(TriggerVolume* v)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [v](const Entry& e) { return e.volume == v; });
    if (it != m_entries.end())
    {
        *it = m_entries.back();
        m_entries.pop_back();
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
    m_dynamic.clear();
    for (uint32_t i = 0; i < m_entries.size(); ++i)
    {
        Entry& e = m_entries[i];
        e.bounds = e.volume->WorldBounds();
        if (e.volume->dynamic) m_dynamic.push_back(i);
    }

    m_current.clear();
    m_begun.clear();
    auto consider = [&](TriggerVolume* a, const Bounds& ba, TriggerVolume* b, const Bounds& bb)
    {
        if (!ba.Intersects(bb) || !Interacts(*a, *b)) return;
        uint32_t lo = std::min(a->m_id, b->m_id), hi = std::max(a->m_id, b->m_id);
        uint64_t key = (static_cast<uint64_t>(lo) << 32) | hi;
        m_current.push_back(key);
        if (!std::binary_search(m_previous.begin(), m_previous.end(), key)) m_begun.push_back({key, a, b});
    };
    for (uint32_t di : m_dynamic)
    {
        const Entry& d = m_entries[di];
        // Each dynamic-dynamic pair once: only against later dynamic entries.
        for (uint32_t j = 0; j < m_entries.size(); ++j)
        {
            if (j == di || (m_entries[j].volume->dynamic && j < di)) continue;
            consider(d.volume, d.bounds, m_entries[j].volume, m_entries[j].bounds);
        }
    }
    std::sort(m_current.begin(), m_current.end());
    m_previous.swap(m_current);

    // Reports may disable or destroy volumes; each pair is checked again before its report.
    for (size_t i = 0; i < m_begun.size(); ++i)
    {
        Contact c = m_begun[i];
        if (!std::binary_search(m_previous.begin(), m_previous.end(), c.key)) continue;
        Report(c.a, c.b);
    }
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
