#pragma once
// The world: every scene object, the loaded screen scenes, time, the frame loop and the physics
// steps. One world is current at a time; game code reaches it through World::Current().
// Everything a run changes lives in a world: what game code keeps "globally" (singleton instances,
// the current hosts, cached assets, the run report, the application's backends) sits in the
// world's state slots (State<T>, PerWorld<T>), so destroying a world resets all of it.
//
// Frame order: scene loads/unloads requested earlier complete; physics steps (FixedUpdate, then
// trigger detection); Start of newly enabled components; Update; routines; frame hooks (tweens);
// LateUpdate; deferred destruction.

#include "platform/core/Time.h"
#include "platform/routine/Routine.h"
#include "platform/scene/FrameHook.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sq
{
class Physics;
class Resources;
class Tweens;

// One kind of per-world state, owned by a world's slot.
struct StateSlot
{
    virtual ~StateSlot() = default;
};
template <class T> struct StateOf final : StateSlot
{
    template <class... A> explicit StateOf(A&&... args) : value(std::forward<A>(args)...) {}
    T value;
};
// Numbers the kinds of per-world state, once per kind for the whole process (like the component
// registry, this is a table of kinds, not state of a run).
size_t NewStateId();
template <class T> size_t StateId()
{
    static const size_t id = NewStateId();
    return id;
}

enum class LoadSceneMode
{
    Single,
    Additive
};

class World
{
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();
    void MakeCurrent();
    // Worlds alive in the process (tests check that none outlives its test).
    static int AliveCount();

    Time time;

    // ---- objects
    SceneObject* CreateObject(const std::string& name, Scene* scene = nullptr);
    // Copies `original` with all its components and children; references inside the copy point
    // into the copy. The copy is parented under `parent` (or a root of the active scene).
    SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr,
                             bool worldPositionStays = false);
    SceneObject* Instantiate(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                             Transform* parent = nullptr);
    // Copies several trees at once, so references between them point into the copies; the copies
    // become roots of `scene` and wake after all of them are built.
    std::vector<SceneObject*> InstantiateRoots(const std::vector<const SceneObject*>& originals,
                                               Scene* scene);
    // A root in the never-active template scene: the original that instances are copied from.
    SceneObject* CreatePrototype(const std::string& name);
    Scene* PrototypeScene() const { return m_prototypeScene; }
    // Deferred to the end of the frame; the object reads as destroyed at once.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(SceneObject* object);
    void DontDestroyOnLoad(SceneObject* object);

    template <class T> T* FindObjectOfType(bool includeInactive = false) const
    {
        for (Scene* s : m_loadedScenes)
            for (SceneObject* root : s->Roots())
                if (!root->Destroyed())
                    if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        for (SceneObject* root : m_dontDestroyScene->Roots())
            if (!root->Destroyed())
                if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        std::vector<T*> out;
        for (Scene* s : m_loadedScenes)
            for (SceneObject* root : s->Roots())
                if (!root->Destroyed()) root->GetComponentsInChildren(out, includeInactive);
        for (SceneObject* root : m_dontDestroyScene->Roots())
            if (!root->Destroyed()) root->GetComponentsInChildren(out, includeInactive);
        return out;
    }
    // An active object by name anywhere in the loaded scenes.
    SceneObject* FindObject(const std::string& name) const;
    // An object by slash path from a root: "Home/Canvas/Start".
    SceneObject* FindByPath(const std::string& path, bool includeInactive = false) const;
    size_t ObjectCount() const { return m_objects.size(); }

    // ---- scenes
    Scene* ActiveScene() const { return m_activeScene; }
    Scene* DontDestroyScene() const { return m_dontDestroyScene; }
    const std::vector<Scene*>& LoadedScenes() const { return m_loadedScenes; }
    Scene* GetScene(const std::string& name) const;
    bool IsSceneLoaded(const std::string& name) const { return GetScene(name) != nullptr; }
    // Creates an empty loaded scene at once (tests, the bootstrap scene).
    Scene* CreateScene(const std::string& name);
    // Asynchronous: completes at the start of a later frame; `done` runs then (with success).
    void LoadScene(const std::string& name, LoadSceneMode mode, std::function<void(bool)> done = {});
    void UnloadScene(const std::string& name, std::function<void(bool)> done = {});
    bool HasPendingSceneOps() const { return !m_sceneOps.empty(); }
    // Called after any scene load completes, with the scene's name.
    void AddSceneLoadedListener(std::function<void(const std::string&)> listener);
    // Builds a scene's objects by name; set by the template system.
    using SceneBuilder = std::function<bool(World&, Scene&, const std::string& name)>;
    using SceneExists = std::function<bool(const std::string& name)>;
    void SetSceneBuilder(SceneBuilder builder, SceneExists exists)
    {
        m_sceneBuilder = std::move(builder);
        m_sceneBuilderExists = std::move(exists);
    }

    // ---- frame
    void Frame(float unscaledSeconds);
    void AddFrameHook(FrameHook* hook);
    void RemoveFrameHook(FrameHook* hook);
    bool InFrameWalk() const { return m_walkDepth > 0; }

    // ---- engine systems
    // The world's one instance of an engine system (UI input, ...): created from the world on first
    // use, stepped as a frame hook, destroyed with the world.
    template <class T> T& System()
    {
        if (T* t = FindSystem<T>()) return *t;
        auto owned = std::make_unique<T>(*this);
        T& t = *owned;
        m_systems.push_back(std::move(owned));
        AddFrameHook(&t);
        return t;
    }
    // The system if it exists; never creates one (teardown paths).
    template <class T> T* FindSystem() const
    {
        for (const auto& s : m_systems)
            if (T* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // ---- per-world state
    // The world's one instance of T, value-initialised on first use and destroyed with the world,
    // after its objects (whose teardown may still read it).
    template <class T> T& State()
    {
        size_t id = StateId<T>();
        if (StateSlot* s = Slot(id)) return static_cast<StateOf<T>*>(s)->value;
        return static_cast<StateOf<T>&>(AddSlot(id, std::make_unique<StateOf<T>>())).value;
    }
    // The state if this world has made it; never creates it.
    template <class T> T* FindState() const
    {
        StateSlot* s = Slot(StateId<T>());
        return s ? &static_cast<StateOf<T>*>(s)->value : nullptr;
    }
    StateSlot* Slot(size_t id) const { return id < m_states.size() ? m_states[id].get() : nullptr; }
    StateSlot& AddSlot(size_t id, std::unique_ptr<StateSlot> slot);

    // ---- routines
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutines(Component* owner);
    size_t RoutineCount() const { return m_routines.size(); }

    // ---- application notices
    void BroadcastPause(bool paused);
    void BroadcastQuit();
    // Delivers a host message to every component of the active object with that name.
    bool SendHostMessage(const std::string& objectName, const std::string& method, const std::string& arg);

    Physics& physics() { return *m_physics; }
    Resources& resources() { return *m_resources; }
    Tweens& tweens() { return *m_tweens; }

private:
    friend class SceneObject;
    friend class Component;

    struct RoutineEntry
    {
        uint64_t id;
        Ref<Component> owner;
        Routine::Handle handle;
        bool stopAfterResume;
    };
    struct SceneOp
    {
        bool load;
        std::string name;
        LoadSceneMode mode;
        std::function<void(bool)> done;
        int64_t requestedFrame;
    };

    void Register(SceneObject* o);
    void Unregister(SceneObject* o);
    void AddRoot(Scene* s, SceneObject* o);
    std::vector<SceneObject*> CloneTrees(const std::vector<const SceneObject*>& originals);
    void AttachClone(SceneObject* root, const SceneObject& original, Transform* parent,
                     bool worldPositionStays);
    void SetSceneOfTree(SceneObject* root, Scene* s);
    void RemoveRoot(SceneObject* o);
    void ComponentBecameLive(Component* c);
    void ComponentLeftLive(Component* c);
    void AddToCallList(int list, Component* c);
    void RemoveFromCallList(int list, Component* c);
    void CompactCallList(int list);
    void RunCallList(int list);
    void RunStarts();
    void RunRoutines();
    void ResumeRoutine(size_t index);
    void FlushDestroyed();
    void DestroyNow(SceneObject* o);
    void ProcessSceneOps();
    void DoLoadScene(SceneOp& op);
    void DoUnloadScene(SceneOp& op);
    void FixedStep();

    std::vector<SceneObject*> m_objects;
    std::vector<std::unique_ptr<Scene>> m_scenes;
    std::vector<Scene*> m_loadedScenes;
    Scene* m_activeScene = nullptr;
    Scene* m_dontDestroyScene = nullptr;
    Scene* m_prototypeScene = nullptr;
    std::vector<Component*> m_callLists[3];
    bool m_callListDirty[3] = {false, false, false};
    std::vector<Component*> m_pendingStart;
    std::vector<Component*> m_startScratch;
    std::vector<SceneObject*> m_destroyQueue;
    std::vector<SceneObject*> m_destroyStack; // DestroyNow's storage, kept between calls
    std::vector<SceneObject*> m_destroyOrder;
    int m_destroyDepth = 0;
    std::vector<RoutineEntry> m_routines;
    uint64_t m_nextRoutineId = 1;
    std::vector<SceneOp> m_sceneOps;
    std::vector<std::function<void(const std::string&)>> m_sceneLoadedListeners;
    SceneBuilder m_sceneBuilder;
    SceneExists m_sceneBuilderExists;
    std::vector<int64_t> m_routineFrames;
    uint64_t m_runningRoutine = 0;
    std::vector<FrameHook*> m_hooks;
    std::unique_ptr<Physics> m_physics;
    std::unique_ptr<Resources> m_resources;
    std::shared_ptr<Tweens> m_tweens; // shared so that tween handles can tell when it is gone
    int m_walkDepth = 0;
    double m_fixedAccumulator = 0.0;
    std::vector<std::unique_ptr<FrameHook>> m_systems;
    std::vector<std::unique_ptr<StateSlot>> m_states; // by state id
};
} // namespace sq
