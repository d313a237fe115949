/*
 * Owns an object's components and answers lookups by type over them, over the children and over
 * the ancestors. Components sit in one list in the order they were attached, and the tree itself
 * is kept by the transforms, so searches step from object to Transform and back through Owner().
 * Other code holds plain pointers or Refs, the latter through the life block handed out here.
 * World and Transform reach the private state to keep scene, parent and activity consistent.
 */
#pragma once
// A scene object: name, layer, tag, active flag, a transform and components.
// Created through World::CreateObject or World::Instantiate; destroyed through World::Destroy.

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

#include <memory>
#include <string>
#include <vector>

namespace sq
{
class Scene;
class World;

class SceneObject
{
public:
    SceneObject(World* world, std::string name);
    ~SceneObject();
    // Not copyable, because the transform and the components point back to this very object.
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    int layer = 0;
    std::string tag;
    Transform transform{this};

    World& world() const { return *m_world; }
    Scene* GetScene() const { return m_scene; }

    // The object's own switch; ActiveInHierarchy also needs active ancestors and a scene that is
    // not a prototype.
    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool Destroyed() const { return m_pendingDestroy; }

    // On an active object Awake has run before this returns, so what Awake needs must come through
    // the constructor arguments.
    template <class T, class... Args> T* AddComponent(Args&&... args)
    {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

    // Gives the first match in attachment order. Components marked destroyed may still be in the
    // list and are passed over.
    template <class T> T* GetComponent() const
    {
        for (const auto& c : m_components)
            if (!c->m_destroyed)
                if (T* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    // Appends to out without clearing it, which lets GetComponentsInChildren gather a whole tree
    // into one vector.
    template <class T> void GetComponents(std::vector<T*>& out) const
    {
        for (const auto& c : m_components)
            if (!c->m_destroyed)
                if (T* t = ComponentAs<T>(c.get())) out.push_back(t);
    }
    // Depth first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const
    {
        // Cuts off the whole subtree, as nothing below an inactive object is active.
        if (!includeInactive && !m_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : transform.Children())
            if (T* t = c->Owner()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const
    {
        if (!includeInactive && !m_activeInHierarchy) return;
        GetComponents(out);
        for (Transform* c : transform.Children())
            c->Owner()->GetComponentsInChildren(out, includeInactive);
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
    {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T> T* GetComponentInParent() const
    {
        // Activity is not tested here, so a component on an inactive ancestor is found too.
        for (const Transform* t = &transform; t; t = t->Parent())
            if (T* c = t->Owner()->GetComponent<T>()) return c;
        return nullptr;
    }

    // Unlike the lookups, this list can include components marked destroyed.
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
    // Slash-separated names from the root ("Level/Section1/Gem").
    std::string Path() const;

    // The block is made on the first request, so an object no handle names costs none.
    LifeBlock* LifeBlockOf() const { return m_life.Block(); }

    // Calls f on this object and every descendant, parents before children.
    template <class F> void ForEachInTree(F&& f)
    {
        f(this);
        // The child count is read on each turn, so children that f appends are visited as well.
        for (size_t i = 0; i < transform.Children().size(); ++i)
            transform.Children()[i]->Owner()->ForEachInTree(f);
    }

private:
    friend class Transform;
    friend class World;
    friend class Scene;

    Component* Attach(std::unique_ptr<Component> c);
    void OnParentChanged();
    int RootIndex() const;
    void RefreshActive(bool parentActive);

    World* m_world;
    Scene* m_scene = nullptr;
    Lifetime m_life;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    // Starts false although m_activeSelf starts true, so the first refresh into an active place
    // counts as a change and wakes the components.
    bool m_activeInHierarchy = false;
    bool m_pendingDestroy = false;
    bool m_dontDestroyOnLoad = false;
    int m_worldIndex = -1;
    mutable SceneObject* m_copy = nullptr; // the copy World::CloneTrees is making of this object
    uint16_t m_faultsLogged = 0;           // tween faults logged, one bit per EngineCall
};
} // namespace sq
