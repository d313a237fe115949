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
//
// An exception thrown by a component callback, a routine, a tween callback or a host message is
// caught here: it is logged once per component and call with the object's path, and the frame goes
// on. A strict world rethrows it instead, so that tests and `--strict` runs fail on the fault.

#include "platform/core/Time.h"
#include "platform/routine/Routine.h"
#include "platform/scene/FrameHook.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sq
{
class Physics;
class Resources;
class RoutineScheduler;
class SceneLoader;
class Tweens;

// The per-frame call lists; a component joins those it asked for (UseUpdate() and friends).
enum class CallList : uint8_t
{
    Update,
    FixedUpdate,
    LateUpdate
};
inline constexpr int CALL_LIST_COUNT = 3;

// The engine's calls into game code, as fault reports name them.
enum class EngineCall : uint8_t
{
    Awake,
    OnEnable,
    Start,
    Update,
    FixedUpdate,
    LateUpdate,
    OnDisable,
    OnDestroy,
    OnTriggerEnter,
    OnApplicationPause,
    OnApplicationQuit,
    OnHostMessage,
    Routine,
    Tween
};
const char* EngineCallName(EngineCall call);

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
    bool HasPendingSceneOps() const;
    // Whether a scene of that name can be loaded (the builder's own answer).
    bool CanLoadScene(const std::string& name) const;
    // Called after any scene load completes, with the scene's name.
    void AddSceneLoadedListener(std::function<void(const std::string&)> listener);
    // Builds a scene's objects by name; set by the template system.
    using SceneBuilder = std::function<bool(World&, Scene&, const std::string& name)>;
    using SceneExists = std::function<bool(const std::string& name)>;
    void SetSceneBuilder(SceneBuilder builder, SceneExists exists);

    // ---- frame
    void Frame(float unscaledSeconds);
    void AddFrameHook(FrameHook* hook);
    void RemoveFrameHook(FrameHook* hook);
    bool InFrameWalk() const { return m_walkDepth > 0; }
    // Rises whenever an object is added, removed, re-parented, re-ordered or (de)activated, or a
    // component added, enabled or disabled: caches of the tree (the UI's widget list) rebuild then.
    uint64_t TreeVersion() const { return m_treeVersion; }
    void TouchTree() { ++m_treeVersion; }

    // ---- engine systems
    // The world's one instance of an engine system (UI input, ...): created from the world on first
    // use, stepped as a frame hook, destroyed with the world.
    template <class T> T& System()
    {
        if (T* t = FindSystem<T>()) return *t;
        auto owned = std::make_unique<T>(*this);
        T& t = *owned;
        m_systems.push_back(std::move(owned));
        const size_t id = StateId<T>();
        if (m_systemOfType.size() <= id) m_systemOfType.resize(id + 1, nullptr);
        m_systemOfType[id] = &t;
        AddFrameHook(&t);
        return t;
    }
    // The system if it exists; never creates one (teardown paths).
    template <class T> T* FindSystem() const
    {
        // Asked for many times a frame (every canvas and widget reaches its UI system this way), so
        // a system made by System<T>() is found by its type's number.
        const size_t id = StateId<T>();
        if (id < m_systemOfType.size() && m_systemOfType[id]) return static_cast<T*>(m_systemOfType[id]);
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
    size_t RoutineCount() const;

    // ---- application notices
    void BroadcastPause(bool paused);
    void BroadcastQuit();
    // Delivers a host message to every component of the active object with that name.
    bool SendHostMessage(const std::string& objectName, const std::string& method, const std::string& arg);

    // ---- faults
    // A strict world rethrows what game code throws; otherwise it is logged and the frame goes on.
    // Worlds start strict, so tests and tools never hide a fault; the game session chooses.
    void SetStrict(bool strict) { m_strict = strict; }
    bool Strict() const { return m_strict; }
    // Runs one engine call into game code under the fault rule above.
    template <class F> void Guarded(Component* component, EngineCall call, F&& body)
    {
        try
        {
            body();
        }
        catch (...)
        {
            ReportFault(component, call, std::current_exception());
        }
    }
    // As Guarded, for calls bound to an object rather than a component (tweens).
    template <class F> void Guarded(SceneObject* object, EngineCall call, F&& body)
    {
        try
        {
            body();
        }
        catch (...)
        {
            ReportFault(object, call, std::current_exception());
        }
    }
    void ReportFault(Component* component, EngineCall call, std::exception_ptr error);
    void ReportFault(SceneObject* object, EngineCall call, std::exception_ptr error);

    Physics& physics() { return *m_physics; }
    Resources& resources() { return *m_resources; }
    Tweens& tweens() { return *m_tweens; }

private:
    friend class SceneObject;
    friend class Component;
    friend class SceneLoader;

    void Register(SceneObject* o);
    void Unregister(SceneObject* o);
    void AddRoot(Scene* s, SceneObject* o);
    std::vector<SceneObject*> CloneTrees(const std::vector<const SceneObject*>& originals);
    struct CloneScratch
    {
        std::vector<const SceneObject*> originals;
        std::vector<SceneObject*> copies; // parents first
    };
    SceneObject* CloneTree(const SceneObject& src, SceneObject* dstParent, CloneScratch& scratch);
    void AttachClone(SceneObject* root, const SceneObject& original, Transform* parent,
                     bool worldPositionStays);
    void SetSceneOfTree(SceneObject* root, Scene* s);
    void RemoveRoot(SceneObject* o);
    void ComponentBecameLive(Component* c);
    void ComponentLeftLive(Component* c);
    void AddToCallList(CallList list, Component* c);
    void RemoveFromCallList(CallList list, Component* c);
    void CompactCallList(CallList list);
    void RunCallList(CallList list);
    void RunStarts();
    void FlushDestroyed();
    void DestroyNow(SceneObject* o);
    void FixedStep();
    // Pause and quit: each component awoken when the notice starts hears it, unless destroyed by
    // then; a class that does not override the notice (`hears` false in its type) has nothing to hear.
    template <class F> void Broadcast(EngineCall call, bool ComponentType::*hears, F&& notify);
    // The path an object had before the tree being destroyed was detached.
    std::string PathOf(const SceneObject* o) const;
    void LogFault(const std::string& where, const std::string& type, EngineCall call,
                  std::exception_ptr error);

    std::vector<SceneObject*> m_objects;
    std::vector<std::unique_ptr<Scene>> m_scenes;
    std::vector<Scene*> m_loadedScenes;
    Scene* m_activeScene = nullptr;
    Scene* m_dontDestroyScene = nullptr;
    Scene* m_prototypeScene = nullptr;
    std::vector<Component*> m_callLists[CALL_LIST_COUNT];
    bool m_callListDirty[CALL_LIST_COUNT] = {};
    std::vector<Component*> m_pendingStart;
    std::vector<Component*> m_startScratch;
    std::vector<SceneObject*> m_destroyQueue;
    uint64_t m_treeVersion = 0;
    std::vector<SceneObject*> m_destroyStack; // DestroyNow's storage, kept between calls
    std::vector<SceneObject*> m_destroyOrder;
    int m_destroyDepth = 0;
    std::vector<FrameHook*> m_hooks;
    std::unique_ptr<Physics> m_physics;
    std::unique_ptr<Resources> m_resources;
    std::shared_ptr<Tweens> m_tweens; // shared so that tween handles can tell when it is gone
    std::unique_ptr<RoutineScheduler> m_routines;
    std::unique_ptr<SceneLoader> m_sceneLoader;
    SceneObject* m_destroyRoot = nullptr;       // the tree DestroyNow is taking apart
    SceneObject* m_destroyRootParent = nullptr; // and where it hung
    int m_walkDepth = 0;
    bool m_strict = true;
    bool m_tearingDown = false; // faults are only logged while the world is destroyed
    // Set while a tree is destroyed: a strict world keeps the first fault here and rethrows it
    // once the tree is gone, so that nothing half-destroyed is left behind.
    std::exception_ptr* m_heldFault = nullptr;
    double m_fixedAccumulator = 0.0;
    // By type number, the systems System<T>() made; declared first so that it outlives them.
    std::vector<void*> m_systemOfType;
    std::vector<std::unique_ptr<FrameHook>> m_systems;
    std::vector<std::unique_ptr<StateSlot>> m_states; // by state id
};
} // namespace sq
