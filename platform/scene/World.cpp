#include "platform/scene/World.h"

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/resources/Resources.h"
#include "platform/trace/Trace.h"
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cassert>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace sq
{
namespace
{
World* g_current = nullptr;
}

World* World::Current()
{
    return g_current;
}
void World::MakeCurrent()
{
    g_current = this;
}

World::World()
    : m_physics(std::make_unique<Physics>()), m_resources(std::make_unique<Resources>()),
      m_tweens(std::make_shared<Tweens>())
{
    AddFrameHook(m_tweens.get());
    auto ddol = std::make_unique<Scene>("DontDestroyOnLoad");
    ddol->m_loaded = true;
    m_dontDestroyScene = ddol.get();
    m_scenes.push_back(std::move(ddol));
    auto protos = std::make_unique<Scene>("Templates");
    protos->m_prototype = true;
    m_prototypeScene = protos.get();
    m_scenes.push_back(std::move(protos));
    if (!g_current) g_current = this;
    for (auto& l : m_callLists)
        l.reserve(1024);
    m_routines.reserve(64);
    m_pendingStart.reserve(512);
    m_startScratch.reserve(512);
}

World::~World()
{
    World* previous = g_current;
    g_current = this;
    // Tear down every object while the world is still whole.
    std::vector<SceneObject*> roots;
    for (auto& s : m_scenes)
        for (SceneObject* r : s->m_roots)
            roots.push_back(r);
    for (SceneObject* r : roots)
        DestroyNow(r);
    for (auto& r : m_routines)
        if (r.handle) r.handle.destroy();
    m_routines.clear();
    g_current = previous == this ? nullptr : previous;
}

// ---------------------------------------------------------------- objects

SceneObject* World::CreateObject(const std::string& name, Scene* scene)
{
    auto* o = new SceneObject(this, name);
    Register(o);
    Scene* s = scene ? scene : ActiveScene();
    if (!s) s = CreateScene("Untitled");
    AddRoot(s, o);
    o->RefreshActive(true);
    return o;
}

void World::Register(SceneObject* o)
{
    o->m_worldIndex = static_cast<int>(m_objects.size());
    m_objects.push_back(o);
}

void World::Unregister(SceneObject* o)
{
    int i = o->m_worldIndex;
    if (i < 0) return;
    SceneObject* last = m_objects.back();
    m_objects[static_cast<size_t>(i)] = last;
    last->m_worldIndex = i;
    m_objects.pop_back();
    o->m_worldIndex = -1;
}

void World::AddRoot(Scene* s, SceneObject* o)
{
    SetSceneOfTree(o, s);
    if (s) s->m_roots.push_back(o);
}

void World::RemoveRoot(SceneObject* o)
{
    if (!o->m_scene) return;
    auto& r = o->m_scene->m_roots;
    auto it = std::find(r.begin(), r.end(), o);
    if (it != r.end()) r.erase(it);
}

namespace
{
struct CloneMap
{
    std::unordered_map<const void*, void*> map;
};

class RefRemapper : public RefVisitor
{
public:
    explicit RefRemapper(const CloneMap& m) : m_map(m) {}
    void ObjectRef(const char*, Ref<SceneObject>& ref) override
    {
        auto it = m_map.map.find(ref.Get());
        if (ref.Get() && it != m_map.map.end()) ref.Reset(static_cast<SceneObject*>(it->second));
    }
    void ComponentRef(const char*, ComponentRefSlot slot) override
    {
        Component* c = slot.get(slot.ref);
        auto it = m_map.map.find(c);
        if (c && it != m_map.map.end()) slot.set(slot.ref, static_cast<Component*>(it->second));
    }

private:
    const CloneMap& m_map;
};
} // namespace

std::vector<SceneObject*> World::CloneTrees(const std::vector<const SceneObject*>& originals)
{
    CloneMap map;
    std::vector<SceneObject*> copies;
    std::vector<SceneObject*> all;
    // Build the copies detached (no scene), so nothing wakes before the references are remapped.
    std::function<SceneObject*(const SceneObject&, SceneObject*)> copy =
        [&](const SceneObject& src, SceneObject* dstParent)
    {
        auto* o = new SceneObject(this, src.name);
        Register(o);
        o->layer = src.layer;
        o->tag = src.tag;
        o->m_activeSelf = src.m_activeSelf;
        o->transform.m_localPosition = src.transform.m_localPosition;
        o->transform.m_localRotation = src.transform.m_localRotation;
        o->transform.m_localScale = src.transform.m_localScale;
        if (dstParent)
        {
            o->transform.m_parent = &dstParent->transform;
            dstParent->transform.m_children.push_back(&o->transform);
        }
        map.map[&src] = o;
        o->m_components.reserve(src.m_components.size());
        for (const auto& c : src.m_components)
        {
            if (c->m_destroyed) continue;
            std::unique_ptr<Component> cc = c->Clone();
            cc->m_object = o;
            map.map[c.get()] = cc.get();
            o->m_components.push_back(std::move(cc));
        }
        all.push_back(o);
        for (Transform* ch : src.transform.m_children)
            copy(*ch->Owner(), o);
        return o;
    };
    for (const SceneObject* original : originals)
        copies.push_back(copy(*original, nullptr));
    RefRemapper remap(map);
    for (SceneObject* o : all)
        for (auto& c : o->m_components)
            c->Fields(remap);
    return copies;
}

void World::SetSceneOfTree(SceneObject* root, Scene* s)
{
    root->ForEachInTree([s](SceneObject* d) { d->m_scene = s; });
}

void World::AttachClone(SceneObject* root, const SceneObject& original, Transform* parent,
                        bool worldPositionStays)
{
    if (parent)
    {
        Vector3 wp = original.transform.Position();
        Quaternion wr = original.transform.Rotation();
        root->transform.m_parent = parent;
        parent->m_children.push_back(&root->transform);
        SetSceneOfTree(root, parent->Owner()->m_scene);
        root->transform.MarkDirty();
        if (worldPositionStays) root->transform.SetPositionAndRotation(wp, wr);
        root->RefreshActive(parent->Owner()->m_activeInHierarchy);
    }
    else
    {
        Scene* s = ActiveScene();
        if (!s) s = CreateScene("Untitled");
        if (original.transform.Parent())
        {
            root->transform.m_localPosition = original.transform.Position();
            root->transform.m_localRotation = original.transform.Rotation();
        }
        AddRoot(s, root);
        root->transform.MarkDirty();
        root->RefreshActive(true);
    }
}

SceneObject* World::Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays)
{
    SceneObject* root = CloneTrees({&original}).front();
    AttachClone(root, original, parent, worldPositionStays);
    return root;
}

std::vector<SceneObject*> World::InstantiateRoots(const std::vector<const SceneObject*>& originals,
                                                  Scene* scene)
{
    std::vector<SceneObject*> roots = CloneTrees(originals);
    for (SceneObject* r : roots)
    {
        AddRoot(scene, r);
        r->transform.MarkDirty();
    }
    // Every reference is remapped before anything wakes.
    for (SceneObject* r : roots)
        r->RefreshActive(true);
    return roots;
}

SceneObject* World::CreatePrototype(const std::string& name)
{
    auto* o = new SceneObject(this, name);
    Register(o);
    AddRoot(m_prototypeScene, o);
    return o;
}

SceneObject* World::Instantiate(const SceneObject& original, const Vector3& position,
                                const Quaternion& rotation, Transform* parent)
{
    SceneObject* o = Instantiate(original, parent, false);
    o->transform.SetPositionAndRotation(position, rotation);
    return o;
}

void World::Destroy(SceneObject* object)
{
    if (!object || object->m_pendingDestroy) return;
    object->ForEachInTree([](SceneObject* o) { o->m_pendingDestroy = true; });
    m_destroyQueue.push_back(object);
}

void World::Destroy(Component* component)
{
    if (!component || component->m_destroyed) return;
    if (component->m_live) ComponentLeftLive(component);
    StopRoutines(component);
    component->m_destroyed = true;
    if (component->m_awoken) component->OnDestroy();
    // Memory is released with the object; the handle reads as gone at once.
    component->m_life.Kill();
}

void World::DestroyImmediate(SceneObject* object)
{
    if (!object) return;
    auto it = std::find(m_destroyQueue.begin(), m_destroyQueue.end(), object);
    if (it != m_destroyQueue.end()) m_destroyQueue.erase(it);
    DestroyNow(object);
}

void World::DestroyNow(SceneObject* o)
{
    // Detach from the tree first so walks elsewhere never see a half-destroyed subtree.
    if (o->transform.m_parent)
        o->transform.DetachFromParent();
    else
        RemoveRoot(o);

    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack{o};
    while (!stack.empty())
    {
        SceneObject* d = stack.back();
        stack.pop_back();
        order.push_back(d);
        d->m_pendingDestroy = true;
        for (auto it = d->transform.m_children.rbegin(); it != d->transform.m_children.rend(); ++it)
            stack.push_back((*it)->Owner());
    }
    for (SceneObject* d : order)
    {
        for (size_t i = 0; i < d->m_components.size(); ++i)
        {
            Component* c = d->m_components[i].get();
            if (c->m_live) ComponentLeftLive(c);
            StopRoutines(c);
        }
        d->m_activeInHierarchy = false;
    }
    for (SceneObject* d : order)
        for (size_t i = 0; i < d->m_components.size(); ++i)
        {
            Component* c = d->m_components[i].get();
            if (!c->m_destroyed)
            {
                c->m_destroyed = true;
                if (c->m_awoken) c->OnDestroy();
            }
        }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        SceneObject* d = *it;
        auto q = std::find(m_destroyQueue.begin(), m_destroyQueue.end(), d);
        if (q != m_destroyQueue.end()) *q = nullptr;
        Unregister(d);
        d->transform.m_children.clear();
        d->transform.m_parent = nullptr;
        delete d;
    }
}

void World::FlushDestroyed()
{
    for (size_t i = 0; i < m_destroyQueue.size(); ++i)
        if (SceneObject* o = m_destroyQueue[i])
        {
            m_destroyQueue[i] = nullptr;
            DestroyNow(o);
        }
    m_destroyQueue.clear();
}

void World::DontDestroyOnLoad(SceneObject* object)
{
    if (!object) return;
    // Only whole trees survive: the root of the object is what moves.
    SceneObject* root = object;
    while (root->transform.Parent())
        root = root->transform.Parent()->Owner();
    root->m_dontDestroyOnLoad = true;
    if (root->m_scene == m_dontDestroyScene) return;
    RemoveRoot(root);
    AddRoot(m_dontDestroyScene, root);
}

SceneObject* World::FindObject(const std::string& name) const
{
    for (SceneObject* o : m_objects)
        if (o->m_activeInHierarchy && !o->m_pendingDestroy && o->name == name) return o;
    return nullptr;
}

SceneObject* World::FindByPath(const std::string& path, bool includeInactive) const
{
    size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    auto search = [&](Scene* s) -> SceneObject*
    {
        for (SceneObject* r : s->m_roots)
        {
            if (r->name != rootName || r->m_pendingDestroy) continue;
            Transform* t = rest.empty() ? &r->transform : r->transform.Find(rest);
            if (t && (includeInactive || t->Owner()->m_activeInHierarchy)) return t->Owner();
        }
        return nullptr;
    };
    for (Scene* s : m_loadedScenes)
        if (SceneObject* o = search(s)) return o;
    return search(m_dontDestroyScene);
}

// ---------------------------------------------------------------- components

void World::ComponentBecameLive(Component* c)
{
    c->m_live = true;
    for (int l = 0; l < 3; ++l)
        if (c->m_calls & (1 << l)) AddToCallList(l, c);
    if (!c->m_started && c->m_startSlot < 0)
    {
        c->m_startSlot = static_cast<int>(m_pendingStart.size());
        m_pendingStart.push_back(c);
    }
    c->OnEnable();
}

void World::ComponentLeftLive(Component* c)
{
    c->m_live = false;
    for (int l = 0; l < 3; ++l)
        RemoveFromCallList(l, c);
    if (c->m_startSlot >= 0)
    {
        m_pendingStart[static_cast<size_t>(c->m_startSlot)] = nullptr;
        c->m_startSlot = -1;
    }
    c->OnDisable();
}

void World::AddToCallList(int list, Component* c)
{
    if (c->m_slot[list] >= 0) return;
    c->m_slot[list] = static_cast<int>(m_callLists[list].size());
    m_callLists[list].push_back(c);
}

void World::RemoveFromCallList(int list, Component* c)
{
    int s = c->m_slot[list];
    if (s < 0) return;
    m_callLists[list][static_cast<size_t>(s)] = nullptr;
    c->m_slot[list] = -1;
    m_callListDirty[list] = true;
}

void World::CompactCallList(int list)
{
    if (!m_callListDirty[list] || m_walkDepth > 0) return;
    auto& v = m_callLists[list];
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r)
        if (Component* c = v[r])
        {
            c->m_slot[list] = static_cast<int>(w);
            v[w++] = c;
        }
    v.resize(w);
    m_callListDirty[list] = false;
}

void World::RunCallList(int list)
{
    CompactCallList(list);
    auto& v = m_callLists[list];
    // Components added during the walk run from the next frame on, after their Start.
    size_t n = v.size();
    ++m_walkDepth;
    for (size_t i = 0; i < n; ++i)
    {
        Component* c = v[i];
        if (!c) continue;
        switch (list)
        {
        case 0:
            c->Update();
            break;
        case 1:
            c->FixedUpdate();
            break;
        default:
            c->LateUpdate();
            break;
        }
    }
    --m_walkDepth;
    CompactCallList(list);
}

void World::RunStarts()
{
    while (!m_pendingStart.empty())
    {
        m_startScratch.swap(m_pendingStart);
        m_pendingStart.clear();
        for (Component* c : m_startScratch)
            if (c) c->m_startSlot = -1;
        // Each entry is checked again: an earlier Start may disable or destroy a later component.
        for (size_t i = 0; i < m_startScratch.size(); ++i)
        {
            Component* c = m_startScratch[i];
            if (c && c->m_live && !c->m_started)
            {
                c->m_started = true;
                c->Start();
            }
        }
        m_startScratch.clear();
    }
}

// ---------------------------------------------------------------- routines

void Routine::promise_type::unhandled_exception()
{
    finished = true;
    Log::Error("A timed routine threw an exception; it was stopped");
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w)
{
    wait = WaitKind::GameTime;
    World* world = World::Current();
    until = (world ? world->time.time : 0.0) + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitRealSeconds w)
{
    wait = WaitKind::RealTime;
    World* world = World::Current();
    until = (world ? world->time.unscaledTime : 0.0) + w.seconds;
    return {};
}

RoutineHandle World::StartRoutine(Component* owner, Routine routine)
{
    if (!owner || !owner->Object() || !owner->Object()->ActiveInHierarchy() || !routine.Valid()) return {};
    Routine::Handle h = routine.Release();
    uint64_t id = m_nextRoutineId++;
    // Runs at once up to its first wait, as callers expect.
    World* previous = g_current;
    g_current = this;
    h.resume();
    g_current = previous;
    if (h.promise().finished)
    {
        h.destroy();
        return RoutineHandle(id);
    }
    m_routines.push_back({id, Ref<Component>(owner), h, false});
    // Remember the frame of the wait so nothing resumes in the frame it was started.
    m_routineFrames.push_back(time.frameCount);
    return RoutineHandle(id);
}

void World::StopRoutine(RoutineHandle handle)
{
    for (auto& r : m_routines)
        if (r.id == handle.Id() && r.handle)
        {
            if (r.id == m_runningRoutine)
                r.stopAfterResume = true;
            else
            {
                r.handle.destroy();
                r.handle = {};
            }
        }
}

void World::StopRoutines(Component* owner)
{
    for (auto& r : m_routines)
        if (r.handle && r.owner.RawUnchecked() == owner)
        {
            if (r.id == m_runningRoutine)
                r.stopAfterResume = true;
            else
            {
                r.handle.destroy();
                r.handle = {};
            }
        }
}

void World::RunRoutines()
{
    size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (!m_routines[i].handle) continue;
        Component* owner = m_routines[i].owner.Get();
        if (!owner || !owner->Object() || !owner->Object()->ActiveInHierarchy())
        {
            m_routines[i].handle.destroy();
            m_routines[i].handle = {};
            continue;
        }
        if (m_routineFrames[i] >= time.frameCount) continue;
        auto& p = m_routines[i].handle.promise();
        bool ready = false;
        switch (p.wait)
        {
        case WaitKind::None:
        case WaitKind::Frame:
            ready = true;
            break;
        case WaitKind::GameTime:
            ready = time.time >= p.until;
            break;
        case WaitKind::RealTime:
            ready = time.unscaledTime >= p.until;
            break;
        case WaitKind::Request:
            ready = p.request.Done();
            break;
        }
        if (!ready) continue;
        m_runningRoutine = m_routines[i].id;
        Routine::Handle h = m_routines[i].handle;
        h.resume();
        m_runningRoutine = 0;
        // The vector may have grown during the resume; index again.
        RoutineEntry& e = m_routines[i];
        m_routineFrames[i] = time.frameCount;
        if (h.promise().finished || e.stopAfterResume)
        {
            h.destroy();
            e.handle = {};
        }
    }
    size_t w = 0;
    for (size_t r = 0; r < m_routines.size(); ++r)
        if (m_routines[r].handle)
        {
            if (w != r)
            {
                m_routines[w] = std::move(m_routines[r]);
                m_routineFrames[w] = m_routineFrames[r];
            }
            ++w;
        }
    m_routines.resize(w);
    m_routineFrames.resize(w);
}

// ---------------------------------------------------------------- scenes

Scene* World::GetScene(const std::string& name) const
{
    for (Scene* s : m_loadedScenes)
        if (s->m_name == name) return s;
    return nullptr;
}

Scene* World::CreateScene(const std::string& name)
{
    auto s = std::make_unique<Scene>(name);
    s->m_loaded = true;
    Scene* raw = s.get();
    m_scenes.push_back(std::move(s));
    m_loadedScenes.push_back(raw);
    if (!m_activeScene) m_activeScene = raw;
    return raw;
}

void World::LoadScene(const std::string& name, LoadSceneMode mode, std::function<void(bool)> done)
{
    m_sceneOps.push_back({true, name, mode, std::move(done), time.frameCount});
}

void World::UnloadScene(const std::string& name, std::function<void(bool)> done)
{
    m_sceneOps.push_back({false, name, LoadSceneMode::Additive, std::move(done), time.frameCount});
}

void World::AddSceneLoadedListener(std::function<void(const std::string&)> listener)
{
    m_sceneLoadedListeners.push_back(std::move(listener));
}

void World::ProcessSceneOps()
{
    if (m_sceneOps.empty()) return;
    // Only requests made in an earlier frame complete now; new ones wait for the next frame.
    std::vector<SceneOp> ready;
    std::vector<SceneOp> later;
    for (auto& op : m_sceneOps)
        (op.requestedFrame < time.frameCount ? ready : later).push_back(std::move(op));
    m_sceneOps = std::move(later);
    for (auto& op : ready)
    {
        if (op.load)
            DoLoadScene(op);
        else
            DoUnloadScene(op);
    }
}

void World::DoLoadScene(SceneOp& op)
{
    if (m_sceneBuilderExists && !m_sceneBuilderExists(op.name))
    {
        Log::Error("Scene '" + op.name + "' couldn't be loaded because it does not exist");
        if (op.done) op.done(false);
        return;
    }
    if (op.mode == LoadSceneMode::Single)
    {
        std::vector<Scene*> old = m_loadedScenes;
        for (Scene* s : old)
        {
            std::vector<SceneObject*> roots = s->m_roots;
            for (SceneObject* r : roots)
                DestroyNow(r);
            s->m_loaded = false;
        }
        m_loadedScenes.clear();
        m_activeScene = nullptr;
        m_scenes.erase(std::remove_if(m_scenes.begin(), m_scenes.end(),
                                      [this](const std::unique_ptr<Scene>& s) {
                                          return !s->m_loaded && s.get() != m_dontDestroyScene &&
                                                 s.get() != m_prototypeScene;
                                      }),
                       m_scenes.end());
    }
    auto scene = std::make_unique<Scene>(op.name);
    Scene* raw = scene.get();
    m_scenes.push_back(std::move(scene));
    m_loadedScenes.push_back(raw);
    raw->m_loaded = true;
    if (op.mode == LoadSceneMode::Single || !m_activeScene) m_activeScene = raw;
    Scene* previousActive = m_activeScene;
    // Objects the scene builds belong to it, not to whichever scene was active.
    m_activeScene = raw;
    // Traced before the scene's objects wake, so their own events follow the load in the trace.
    Trace::Get().Emit(
        "scene", OrderedJson{{"op", op.mode == LoadSceneMode::Single ? "load" : "add"}, {"name", op.name}});
    bool ok = m_sceneBuilder ? m_sceneBuilder(*this, *raw, op.name) : true;
    m_activeScene = op.mode == LoadSceneMode::Single ? raw : previousActive;
    for (size_t i = 0; i < m_sceneLoadedListeners.size(); ++i)
        m_sceneLoadedListeners[i](op.name);
    if (op.done) op.done(ok);
}

void World::DoUnloadScene(SceneOp& op)
{
    Scene* s = GetScene(op.name);
    if (!s)
    {
        Log::Warning("Scene '" + op.name + "' is not loaded and cannot be unloaded");
        if (op.done) op.done(false);
        return;
    }
    std::vector<SceneObject*> roots = s->m_roots;
    for (SceneObject* r : roots)
        DestroyNow(r);
    s->m_loaded = false;
    m_loadedScenes.erase(std::find(m_loadedScenes.begin(), m_loadedScenes.end(), s));
    if (m_activeScene == s) m_activeScene = m_loadedScenes.empty() ? nullptr : m_loadedScenes.front();
    m_scenes.erase(std::find_if(m_scenes.begin(), m_scenes.end(),
                                [s](const std::unique_ptr<Scene>& p) { return p.get() == s; }));
    Trace::Get().Emit("scene", OrderedJson{{"op", "unload"}, {"name", op.name}});
    if (op.done) op.done(true);
}

// ---------------------------------------------------------------- frame

void World::AddFrameHook(FrameHook* hook)
{
    m_hooks.push_back(hook);
}

void World::RemoveFrameHook(FrameHook* hook)
{
    auto it = std::find(m_hooks.begin(), m_hooks.end(), hook);
    if (it != m_hooks.end()) *it = nullptr;
}

void World::FixedStep()
{
    m_fixedAccumulator += time.deltaTime;
    // A small tolerance keeps 0.02 s steps from drifting a step late on float noise.
    while (m_fixedAccumulator >= time.fixedDeltaTime - 1e-7)
    {
        m_fixedAccumulator -= time.fixedDeltaTime;
        time.fixedTime += time.fixedDeltaTime;
        time.inFixedStep = true;
        RunCallList(1);
        m_physics->Step();
        time.inFixedStep = false;
    }
}

void World::Frame(float unscaledSeconds)
{
    World* previous = g_current;
    g_current = this;
    time.Advance(unscaledSeconds);
    Trace::Get().SetFrame(static_cast<long>(time.frameCount));
    ProcessSceneOps();
    FixedStep();
    RunStarts();
    RunCallList(0);
    RunRoutines();
    for (size_t i = 0; i < m_hooks.size(); ++i)
        if (m_hooks[i]) m_hooks[i]->Step(*this);
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), nullptr), m_hooks.end());
    RunCallList(2);
    FlushDestroyed();
    g_current = previous ? previous : this;
}

// ---------------------------------------------------------------- notices

void World::BroadcastPause(bool paused)
{
    std::vector<Ref<Component>> all;
    for (SceneObject* o : m_objects)
        for (auto& c : o->m_components)
            if (c->m_awoken && !c->m_destroyed) all.emplace_back(c.get());
    for (auto& c : all)
        if (c) c->OnApplicationPause(paused);
}

void World::BroadcastQuit()
{
    std::vector<Ref<Component>> all;
    for (SceneObject* o : m_objects)
        for (auto& c : o->m_components)
            if (c->m_awoken && !c->m_destroyed) all.emplace_back(c.get());
    for (auto& c : all)
        if (c) c->OnApplicationQuit();
}

bool World::SendHostMessage(const std::string& objectName, const std::string& method, const std::string& arg)
{
    SceneObject* o = FindObject(objectName);
    if (!o)
    {
        Log::Warning("Host message " + method + " for missing object '" + objectName + "' dropped");
        return false;
    }
    std::vector<Ref<Component>> comps;
    for (auto& c : o->m_components)
        comps.emplace_back(c.get());
    for (auto& c : comps)
        if (c && c->IsActiveAndEnabled()) c->OnHostMessage(method, arg);
    return true;
}
} // namespace sq
