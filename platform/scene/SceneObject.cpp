/*
 * Keeps each component's Awake and live state in step with whether its object is active in the
 * hierarchy. Changes arrive from Attach, SetActive, SetEnabled and reparenting; RefreshActive
 * works out the object's new state and passes it down to the children. The world does the actual
 * starting and stopping, while the flags on the component record what has already happened. Awake
 * can run game code that changes these same flags, so they are set before the call and read again
 * after it.
 */
#include "platform/scene/SceneObject.h"

#include "platform/core/Assert.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <algorithm>

namespace sq
{
SceneObject::SceneObject(World* world, std::string n) : name(std::move(n)), m_world(world) {}

SceneObject::~SceneObject()
{
    // Life blocks die before the components do, so a Ref used in a component's destructor already
    // reads null for this object and for its siblings.
    m_life.Kill();
    for (auto& c : m_components)
        c->m_life.Kill();
}

Component* SceneObject::Attach(std::unique_ptr<Component> c)
{
    Component* raw = c.get();
    raw->m_object = this;
    raw->m_type = &raw->Type();
    SQ_ASSERT(typeid(*raw) == *raw->m_type->info,
              "a component class derived from another without ComponentT: lookups by type would miss it");
    m_components.push_back(std::move(c));
    m_world->TouchTree();
    // On an inactive object Awake is put off until RefreshActive first finds the object active.
    if (m_activeInHierarchy && !m_pendingDestroy)
    {
        raw->m_awoken = true;
        m_world->Guarded(raw, EngineCall::Awake, [raw] { raw->Awake(); });
        // Awake may have disabled or destroyed the component, deactivated the object, or made the
        // component live through a nested refresh, so each is tested again.
        if (raw->m_enabled && m_activeInHierarchy && !raw->m_live && !raw->m_destroyed)
            m_world->ComponentBecameLive(raw);
    }
    return raw;
}

void SceneObject::SetActive(bool active)
{
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    Transform* p = transform.Parent();
    RefreshActive(p ? p->Owner()->m_activeInHierarchy : true);
}

void SceneObject::RefreshActive(bool parentActive)
{
    bool now = parentActive && m_activeSelf && m_scene != nullptr && !m_scene->m_prototype;
    // An unchanged state ends the descent. Switching on a child of an inactive parent gives false
    // again, so nothing below it is visited.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    m_world->TouchTree();
    if (now)
    {
        // Index loops: Awake and OnEnable may add components or children.
        for (size_t i = 0; i < m_components.size(); ++i)
        {
            Component* c = m_components[i].get();
            if (c->m_destroyed) continue;
            if (!c->m_awoken)
            {
                c->m_awoken = true;
                m_world->Guarded(c, EngineCall::Awake, [c] { c->Awake(); });
            }
            if (!m_activeInHierarchy) return; // Awake deactivated us; the nested refresh did the rest
            if (c->m_enabled && !c->m_live) m_world->ComponentBecameLive(c);
        }
    }
    else
    {
        for (size_t i = 0; i < m_components.size(); ++i)
        {
            Component* c = m_components[i].get();
            if (c->m_live) m_world->ComponentLeftLive(c);
            // Done for every component, live or not.
            m_world->StopRoutines(c);
        }
    }
    // While the count is raised, detaching or reordering a child asserts, since removing an entry
    // would shift the list and make this loop skip a sibling.
    ++transform.m_childWalks;
    for (size_t i = 0; i < transform.Children().size(); ++i)
        transform.Children()[i]->Owner()->RefreshActive(m_activeInHierarchy);
    --transform.m_childWalks;
}

void SceneObject::OnParentChanged()
{
    Transform* p = transform.Parent();
    if (p)
    {
        if (m_scene &&
            std::find(m_scene->m_roots.begin(), m_scene->m_roots.end(), this) != m_scene->m_roots.end())
            m_world->RemoveRoot(this);
        Scene* s = p->Owner()->m_scene;
        // The whole subtree follows its new parent's scene.
        ForEachInTree([s](SceneObject* o) { o->m_scene = s; });
        RefreshActive(p->Owner()->m_activeInHierarchy);
    }
    else
    {
        // An object that loses its parent stays in its own scene; the active scene serves only
        // when it has none.
        m_world->AddRoot(m_scene ? m_scene : m_world->ActiveScene(), this);
        RefreshActive(true);
    }
}

int SceneObject::RootIndex() const
{
    if (!m_scene) return 0;
    auto& r = m_scene->m_roots;
    return static_cast<int>(std::find(r.begin(), r.end(), this) - r.begin());
}

std::string SceneObject::Path() const
{
    std::string p = name;
    for (Transform* t = transform.Parent(); t; t = t->Parent())
        p = t->Owner()->name + "/" + p;
    return p;
}

Transform& Component::transform() const
{
    return m_object->transform;
}
World& Component::world() const
{
    return m_object->world();
}
const std::string& Component::Name() const
{
    return m_object->name;
}

bool Component::IsActiveAndEnabled() const
{
    return m_enabled && m_object && m_object->ActiveInHierarchy() && !m_destroyed;
}

void Component::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (m_object) m_object->world().TouchTree();
    // The new flag is kept even when nothing can start yet; Attach and RefreshActive consult it
    // later.
    if (!m_object || !m_awoken || m_destroyed || !m_object->ActiveInHierarchy()) return;
    if (enabled && !m_live)
        m_object->world().ComponentBecameLive(this);
    else if (!enabled && m_live)
        m_object->world().ComponentLeftLive(this);
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    return world().StartRoutine(this, std::move(routine));
}
void Component::StopAllRoutines()
{
    world().StopRoutines(this);
}
} // namespace sq
