/*
 * Keeps the books on scene objects and components and calls into game code on their behalf. A
 * component that goes live is entered in the call lists it asked for and in the queue of pending
 * starts; the frame then drains that queue and walks the lists by index. Leaving them only nulls
 * its entries, so running walks stay valid until the lists are compacted. Copying works in two
 * passes, first the trees and then their references, and destruction in stages, first disabling,
 * then OnDestroy, then freeing. Calls into components go through Guarded, which hands exceptions
 * to ReportFault.
 */
#include "platform/scene/World.h"

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/resources/Resources.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/SceneLoader.h"
#include "platform/trace/Trace.h"
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cassert>

namespace sq
{
namespace
{
// The process's only record of worlds: which one game code reaches, and how many are alive.
World* g_current = nullptr;

// Makes a world current for a scope and puts the previous one back, also when a strict world
// rethrows out of the scope.
class CurrentWorld
{
public:
    // The caller names the world to put back instead of having it read from g_current. Frame uses
    // this: with no current world it passes itself, and so stays current after its first frame.
    CurrentWorld(World* world, World* restore) : m_restore(restore) { g_current = world; }
    ~CurrentWorld() { g_current = m_restore; }
    CurrentWorld(const CurrentWorld&) = delete;
    CurrentWorld& operator=(const CurrentWorld&) = delete;

private:
    World* m_restore;
};

// Counts a walk of the call lists, also when a strict world rethrows out of it.
class WalkScope
{
public:
    // Holds the world's counter by reference. While it is above zero CompactCallList does nothing,
    // because moving entries would make a running walk skip or repeat components.
    explicit WalkScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~WalkScope() { --m_depth; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    int& m_depth;
};

// Turns a list's position into its flag bit: Update is 0 and gives 1, FixedUpdate 1 gives 2,
// LateUpdate 2 gives 4. The asserts below tie this to the flags components store in m_calls, so
// reordering either side stops the build.
constexpr uint8_t CallBit(CallList list)
{
    return uint8_t(1u << uint8_t(list));
}
static_assert(CallBit(CallList::Update) == Component::CALL_UPDATE);
static_assert(CallBit(CallList::FixedUpdate) == Component::CALL_FIXED_UPDATE);
static_assert(CallBit(CallList::LateUpdate) == Component::CALL_LATE_UPDATE);

// A new list has to be entered here as well as counted: a missing entry would be zero-filled,
// which is Update again, and the new list would never be joined or left.
constexpr CallList ALL_CALL_LISTS[CALL_LIST_COUNT] = {CallList::Update, CallList::FixedUpdate,
                                                      CallList::LateUpdate};

int g_alive = 0;
} // namespace

// LogFault puts the result at the start of its sentence, which is why the last two cases are
// phrases rather than method names. The return after the switch serves a value outside the enum.
const char* EngineCallName(EngineCall call)
{
    switch (call)
    {
    case EngineCall::Awake:
        return "Awake";
    case EngineCall::OnEnable:
        return "OnEnable";
    case EngineCall::Start:
        return "Start";
    case EngineCall::Update:
        return "Update";
    case EngineCall::FixedUpdate:
        return "FixedUpdate";
    case EngineCall::LateUpdate:
        return "LateUpdate";
    case EngineCall::OnDisable:
        return "OnDisable";
    case EngineCall::OnDestroy:
        return "OnDestroy";
    case EngineCall::OnTriggerEnter:
        return "OnTriggerEnter";
    case EngineCall::OnApplicationPause:
        return "OnApplicationPause";
    case EngineCall::OnApplicationQuit:
        return "OnApplicationQuit";
    case EngineCall::OnHostMessage:
        return "OnHostMessage";
    case EngineCall::Routine:
        return "A timed routine";
    case EngineCall::Tween:
        return "A tween callback";
    }
    return "A call";
}

// Ids count up from 0 in order of first use and serve as indexes. State<T>() and System<T>() draw
// from the same counter, so each one's table can have empty places where the other took a number.
size_t NewStateId()
{
    static size_t next = 0;
    return next++;
}

World* World::Current()
{
    return g_current;
}
int World::AliveCount()
{
    return g_alive;
}

// Growing leaves null slots for ids not yet made: id 5 in a table of 2 gives 6 slots, with 2 to 4
// empty. The returned reference outlasts later growth, since the vector moves only the pointers
// and not the slots.
StateSlot& World::AddSlot(size_t id, std::unique_ptr<StateSlot> slot)
{
    if (m_states.size() <= id) m_states.resize(id + 1);
    m_states[id] = std::move(slot);
    return *m_states[id];
}
void World::MakeCurrent()
{
    g_current = this;
}

World::World()
    : m_physics(std::make_unique<Physics>()), m_resources(std::make_unique<Resources>()),
      m_tweens(std::make_shared<Tweens>()), m_routines(std::make_unique<RoutineScheduler>(*this)),
      m_sceneLoader(std::make_unique<SceneLoader>(*this))
{
    // Registered first, so tweens step ahead of the systems that System<T>() adds as hooks later.
    AddFrameHook(m_tweens.get());
    // Destruction requests come during play (timed effects): no growth in the first frames.
    m_destroyQueue.reserve(64);
    // This scene and the template scene go into m_scenes but not into m_loadedScenes. GetScene
    // therefore finds neither, and the object searches have to visit the surviving scene
    // separately; templates are left out of them.
    auto ddol = std::make_unique<Scene>("DontDestroyOnLoad");
    ddol->m_loaded = true;
    m_dontDestroyScene = ddol.get();
    m_scenes.push_back(std::move(ddol));
    auto protos = std::make_unique<Scene>("Templates");
    protos->m_prototype = true;
    m_prototypeScene = protos.get();
    m_scenes.push_back(std::move(protos));
    // Only the first world takes this place by itself; a later one has to call MakeCurrent or run
    // a frame.
    if (!g_current) g_current = this;
    for (auto& l : m_callLists)
        l.reserve(1024);
    m_pendingStart.reserve(512);
    m_startScratch.reserve(512);
    ++g_alive;
}

World::~World()
{
    // Teardown calls OnDestroy and OnDisable, whose code may ask for World::Current(), so this
    // world is current until the end. If it already was, nothing is left to go back to and the
    // pointer becomes null.
    World* previous = g_current;
    g_current = this;
    // From here ReportFault logs even in a strict world; an exception leaving a destructor would
    // end the process.
    m_tearingDown = true;
    // Tear down every object while the world is still whole.
    std::vector<SceneObject*> roots;
    // The roots are copied out first because DestroyNow erases each one from its scene's list,
    // which would upset a loop over that list.
    for (auto& s : m_scenes)
        for (SceneObject* r : s->m_roots)
            roots.push_back(r);
    for (SceneObject* r : roots)
        DestroyNow(r);
    m_routines->Clear();
    // The state goes after the objects, whose teardown may still read it.
    for (size_t i = m_states.size(); i-- > 0;)
        m_states[i].reset();
    --g_alive;
    g_current = previous == this ? nullptr : previous;
}

// ---------------------------------------------------------------- objects

SceneObject* World::CreateObject(const std::string& name, Scene* scene)
{
    auto* o = new SceneObject(this, name);
    Register(o);
    // Falls back from the given scene to the active one, then to a new "Untitled" scene, which
    // CreateScene makes active because there was none.
    Scene* s = scene ? scene : ActiveScene();
    if (!s) s = CreateScene("Untitled");
    AddRoot(s, o);
    o->RefreshActive(true);
    return o;
}

// The object remembers its own index, which lets Unregister remove it without a search.
void World::Register(SceneObject* o)
{
    o->m_worldIndex = static_cast<int>(m_objects.size());
    m_objects.push_back(o);
}

// Fills the gap with the last object: removing B from A, B, C, D leaves A, D, C. The order of
// m_objects is therefore not creation order. If the object is itself the last, it is first given
// its own index again, so the -1 has to be written at the end.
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

// Does not check for a second entry or take the object off an old list; callers moving an object
// call RemoveRoot first. That order matters, since RemoveRoot finds the list through m_scene,
// which is overwritten here.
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

SceneObject* World::CloneTree(const SceneObject& src, SceneObject* dstParent, CloneScratch& scratch)
{
    auto* o = new SceneObject(this, src.name);
    Register(o);
    o->layer = src.layer;
    o->tag = src.tag;
    // Only the object's own flag is copied. Whether the copy is active in its tree is settled
    // later by RefreshActive, once it has a place.
    o->m_activeSelf = src.m_activeSelf;
    o->transform.m_localPosition = src.transform.m_localPosition;
    o->transform.m_localRotation = src.transform.m_localRotation;
    o->transform.m_localScale = src.transform.m_localScale;
    if (dstParent)
    {
        // Linked by hand, not through SetParent, so local values stay as copied. Children are
        // visited in the source's order, which keeps the sibling order.
        o->transform.m_parent = &dstParent->transform;
        dstParent->transform.m_children.push_back(&o->transform);
    }
    // The mark lets the remapping find this copy from its original; the entry in originals is what
    // gets the mark wiped again.
    src.m_copy = o;
    scratch.originals.push_back(&src);
    o->m_components.reserve(src.m_components.size());
    for (const auto& c : src.m_components)
    {
        // A destroyed component stays in its object's list until the object is freed, so it has to
        // be skipped here. It gets no mark either.
        if (c->m_destroyed) continue;
        std::unique_ptr<Component> cc = c->Clone();
        cc->m_object = o;
        c->m_copy = cc.get();
        o->m_components.push_back(std::move(cc));
    }
    scratch.copies.push_back(o);
    o->transform.m_children.reserve(src.transform.m_children.size());
    for (Transform* ch : src.transform.m_children)
        CloneTree(*ch->Owner(), o, scratch);
    return o;
}

std::vector<SceneObject*> World::CloneTrees(const std::vector<const SceneObject*>& originals)
{
    // Each original points at its copy while this runs (no map to fill or search); the marks are
    // wiped on the way out, also when a copy throws.
    struct Marks
    {
        CloneScratch scratch;
        ~Marks()
        {
            for (const SceneObject* o : scratch.originals)
            {
                o->m_copy = nullptr;
                for (const auto& c : o->m_components)
                    c->m_copy = nullptr;
            }
        }
    } marks;
    // A reference to something outside the originals has no mark and is kept as it is.
    class RefRemapper : public RefVisitor
    {
    public:
        void ObjectRef(const char*, Ref<SceneObject>& ref) override
        {
            // If A and its child B are copied and a component on B refers to A, the ref in B's
            // copy moves from A to A's copy.
            if (SceneObject* target = ref.Get(); target && target->m_copy) ref.Reset(target->m_copy);
        }
        void ComponentRef(const char*, ComponentRefSlot slot) override
        {
            if (Component* c = slot.get(slot.ref); c && c->m_copy) slot.set(slot.ref, c->m_copy);
        }
    };
    // Build the copies detached (no scene), so nothing wakes before the references are remapped.
    std::vector<SceneObject*> copies;
    copies.reserve(originals.size());
    for (const SceneObject* original : originals)
        copies.push_back(CloneTree(*original, nullptr, marks.scratch));
    // This pass waits until all trees are copied: a reference from the first original into the
    // second finds no mark while only the first has been built.
    RefRemapper remap;
    for (SceneObject* o : marks.scratch.copies)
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
        // Read from the original because the detached copy knows only its local values, which say
        // nothing about where the original stood.
        Vector3 wp = original.transform.Position();
        Quaternion wr = original.transform.Rotation();
        root->transform.m_parent = parent;
        parent->m_children.push_back(&root->transform);
        SetSceneOfTree(root, parent->Owner()->m_scene);
        root->transform.MarkDirty();
        if (worldPositionStays) root->transform.SetPositionAndRotation(wp, wr);
        // Activation comes after linking, scene and pose, so components woken here find the copy
        // in its final place under the parent.
        root->RefreshActive(parent->Owner()->m_activeInHierarchy);
    }
    else
    {
        Scene* s = ActiveScene();
        if (!s) s = CreateScene("Untitled");
        // Without the old parent, local values would mean another place. With that parent at (10,
        // 0, 0), unrotated and unscaled, a local (1, 0, 0) becomes (11, 0, 0). The scale stays the
        // local one, and worldPositionStays plays no part in this branch.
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
        // Local values are kept as they are, even for an original that had a parent, unlike in
        // AttachClone.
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
    // No RefreshActive follows, unlike in CreateObject, so this call wakes nothing on the
    // template.
    auto* o = new SceneObject(this, name);
    Register(o);
    AddRoot(m_prototypeScene, o);
    return o;
}

SceneObject* World::Instantiate(const SceneObject& original, const Vector3& position,
                                const Quaternion& rotation, Transform* parent)
{
    // Passing false skips a world pose that the next line would replace. Position and rotation are
    // world values even under a parent; the root keeps the original's local scale.
    SceneObject* o = Instantiate(original, parent, false);
    o->transform.SetPositionAndRotation(position, rotation);
    return o;
}

void World::Destroy(SceneObject* object)
{
    // The mark covers whole subtrees, so an object under a tree already queued is not queued
    // again. A child queued before its parent does have its own entry, which DestroyNow nulls if
    // the parent goes first.
    if (!object || object->m_pendingDestroy) return;
    TouchTree();
    object->ForEachInTree([](SceneObject* o) { o->m_pendingDestroy = true; });
    m_destroyQueue.push_back(object);
}

void World::Destroy(Component* component)
{
    if (!component || component->m_destroyed) return;
    TouchTree();
    // OnDisable runs before OnDestroy, and the component is off the call lists by then. OnDestroy
    // is only for components that were awoken.
    if (component->m_live) ComponentLeftLive(component);
    StopRoutines(component);
    component->m_destroyed = true;
    if (component->m_awoken)
        Guarded(component, EngineCall::OnDestroy, [component] { component->OnDestroy(); });
    // Memory is released with the object; the handle reads as gone at once.
    component->m_life.Kill();
}

void World::DestroyImmediate(SceneObject* object)
{
    if (!object) return;
    // FlushDestroyed nulls the entries it has passed, so one found here lies ahead of its index
    // and erasing it makes the flush skip nothing.
    auto it = std::find(m_destroyQueue.begin(), m_destroyQueue.end(), object);
    if (it != m_destroyQueue.end()) m_destroyQueue.erase(it);
    DestroyNow(object);
}

void World::DestroyNow(SceneObject* o)
{
    // Detach from the tree first so walks elsewhere never see a half-destroyed subtree.
    std::exception_ptr heldFault;
    // Only the outermost call supplies the place where a strict world keeps its first fault. A
    // nested call finds the pointer set, so its own heldFault stays empty and it throws nothing at
    // the end.
    std::exception_ptr* outerHeld = m_heldFault;
    if (!m_heldFault) m_heldFault = &heldFault;
    SceneObject* outerRoot = m_destroyRoot;
    SceneObject* outerParent = m_destroyRootParent;
    TouchTree();
    // Noted before detaching, because PathOf needs the old parent to name objects in this tree
    // afterwards.
    m_destroyRoot = o;
    m_destroyRootParent = o->transform.m_parent ? o->transform.m_parent->Owner() : nullptr;
    if (o->transform.m_parent)
        o->transform.DetachFromParent();
    else
        RemoveRoot(o);

    // Timed effects are destroyed while playing, so the walk reuses its storage. A destruction
    // started from an OnDestroy gets lists of its own: the outer walk is still going through its.
    std::vector<SceneObject*> nestedOrder;
    std::vector<SceneObject*>& order = m_destroyDepth == 0 ? m_destroyOrder : nestedOrder;
    struct DepthGuard
    {
        int& depth;
        ~DepthGuard() { --depth; }
    };
    ++m_destroyDepth;
    DepthGuard guard{m_destroyDepth};
    order.clear();
    // The stack is emptied before any component is called, so even a nested call may share it.
    std::vector<SceneObject*>& stack = m_destroyStack;
    stack.clear();
    stack.push_back(o);
    while (!stack.empty())
    {
        SceneObject* d = stack.back();
        stack.pop_back();
        order.push_back(d);
        d->m_pendingDestroy = true;
        // Children are pushed last to first so that they pop in sibling order. A with children B
        // and C, where B has D, gives A, B, D, C: parents always before their children.
        for (auto it = d->transform.m_children.rbegin(); it != d->transform.m_children.rend(); ++it)
            stack.push_back((*it)->Owner());
    }
    // The whole tree is disabled before the first OnDestroy, so no component in it is still on a
    // call list when teardown code runs. The index loop rereads the size because callbacks may add
    // components.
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
                // Set before the call, so that a Destroy of the same component from within
                // OnDestroy returns at once.
                c->m_destroyed = true;
                if (c->m_awoken) Guarded(c, EngineCall::OnDestroy, [c] { c->OnDestroy(); });
            }
        }
    // Backwards through the order, so children are freed before their parents: C, D, B, A in the
    // example above.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        SceneObject* d = *it;
        auto q = std::find(m_destroyQueue.begin(), m_destroyQueue.end(), d);
        // Nulled rather than erased, because FlushDestroyed may be going through the queue by
        // index.
        if (q != m_destroyQueue.end()) *q = nullptr;
        Unregister(d);
        // The list still points at children freed earlier in this loop, so it is emptied before
        // the object goes.
        d->transform.m_children.clear();
        d->transform.m_parent = nullptr;
        delete d;
    }
    // Restored before the rethrow; m_heldFault may point at this call's local variable, which is
    // about to end.
    m_destroyRoot = outerRoot;
    m_destroyRootParent = outerParent;
    m_heldFault = outerHeld;
    if (heldFault) std::rethrow_exception(heldFault);
}

void World::FlushDestroyed()
{
    // The size is read again each round: what an OnDestroy queues is destroyed in this same flush.
    // The entry is nulled first so that DestroyNow does not meet it again.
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
    // A call on a nested object moves everything around it too, including its siblings.
    while (root->transform.Parent())
        root = root->transform.Parent()->Owner();
    root->m_dontDestroyOnLoad = true;
    if (root->m_scene == m_dontDestroyScene) return;
    RemoveRoot(root);
    AddRoot(m_dontDestroyScene, root);
}

SceneObject* World::FindObject(const std::string& name) const
{
    // With several matches the result depends on m_objects, whose order changes with removals, so
    // names looked up here should be unique.
    for (SceneObject* o : m_objects)
        if (o->m_activeInHierarchy && !o->m_pendingDestroy && o->name == name) return o;
    return nullptr;
}

SceneObject* World::FindByPath(const std::string& path, bool includeInactive) const
{
    // "Home/Canvas/Start" splits into root "Home" and rest "Canvas/Start". Without a slash the
    // whole path is the root name and the rest is empty.
    size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    auto search = [&](Scene* s) -> SceneObject*
    {
        for (SceneObject* r : s->m_roots)
        {
            // Roots sharing a name are tried in turn until one contains the rest of the path.
            // Loaded scenes are searched before the surviving one.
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
    for (CallList l : ALL_CALL_LISTS)
        if (c->m_calls & CallBit(l)) AddToCallList(l, c);
    // A component disabled before its Start lost its place in the queue and joins again here; one
    // that has started does not.
    if (!c->m_started && c->m_startSlot < 0)
    {
        c->m_startSlot = static_cast<int>(m_pendingStart.size());
        m_pendingStart.push_back(c);
    }
    // Called last, when all slots are set, so an OnEnable that disables its own component finds
    // entries to remove.
    Guarded(c, EngineCall::OnEnable, [c] { c->OnEnable(); });
}

void World::ComponentLeftLive(Component* c)
{
    c->m_live = false;
    for (CallList l : ALL_CALL_LISTS)
        RemoveFromCallList(l, c);
    if (c->m_startSlot >= 0)
    {
        // Nulled in place, because the other queued components hold their index in this vector.
        m_pendingStart[static_cast<size_t>(c->m_startSlot)] = nullptr;
        c->m_startSlot = -1;
    }
    Guarded(c, EngineCall::OnDisable, [c] { c->OnDisable(); });
}

void World::AddToCallList(CallList list, Component* c)
{
    const auto l = size_t(list);
    if (c->m_slot[l] >= 0) return;
    c->m_slot[l] = static_cast<int>(m_callLists[l].size());
    m_callLists[l].push_back(c);
}

void World::RemoveFromCallList(CallList list, Component* c)
{
    const auto l = size_t(list);
    int s = c->m_slot[l];
    if (s < 0) return;
    m_callLists[l][static_cast<size_t>(s)] = nullptr;
    c->m_slot[l] = -1;
    m_callListDirty[l] = true;
}

void World::CompactCallList(CallList list)
{
    const auto l = size_t(list);
    // Any walk in progress, even of another list, postpones this; the dirty flag stays set for a
    // later call.
    if (!m_callListDirty[l] || m_walkDepth > 0) return;
    auto& v = m_callLists[l];
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r)
        if (Component* c = v[r])
        {
            // Live entries move down and learn their new slot: A, null, C becomes A, C, and C goes
            // from slot 2 to 1. The write position never passes the read position, so nothing is
            // overwritten unread.
            c->m_slot[l] = static_cast<int>(w);
            v[w++] = c;
        }
    v.resize(w);
    m_callListDirty[l] = false;
}

void World::RunCallList(CallList list)
{
    CompactCallList(list);
    auto& v = m_callLists[size_t(list)];
    // Components added during the walk run from the next frame on, after their Start.
    size_t n = v.size();
    {
        WalkScope walk(m_walkDepth);
        // Goes by index since additions may reallocate the vector. It cannot shrink below n while
        // the walk counter is up, and a component that leaves shows as null.
        for (size_t i = 0; i < n; ++i)
        {
            Component* c = v[i];
            if (!c) continue;
            switch (list)
            {
            case CallList::Update:
                Guarded(c, EngineCall::Update, [c] { c->Update(); });
                break;
            case CallList::FixedUpdate:
                Guarded(c, EngineCall::FixedUpdate, [c] { c->FixedUpdate(); });
                break;
            case CallList::LateUpdate:
                Guarded(c, EngineCall::LateUpdate, [c] { c->LateUpdate(); });
                break;
            }
        }
    }
    CompactCallList(list);
}

void World::RunStarts()
{
    // Repeats until the queue is empty: components enabled by a Start get their own Start in the
    // same frame, before Update.
    while (!m_pendingStart.empty())
    {
        m_startScratch.swap(m_pendingStart);
        m_pendingStart.clear();
        // Slots refer to m_pendingStart, which is now the other buffer. Left as they were, a
        // component disabled by an earlier Start would null someone else's entry there, or write
        // past its end.
        for (Component* c : m_startScratch)
            if (c) c->m_startSlot = -1;
        // Each entry is checked again: an earlier Start may disable or destroy a later component.
        for (size_t i = 0; i < m_startScratch.size(); ++i)
        {
            Component* c = m_startScratch[i];
            if (c && c->m_live && !c->m_started)
            {
                // Set before the call, so a Start that throws is not tried again. It also covers a
                // component disabled and re-enabled during this pass, which is queued twice but
                // started once.
                c->m_started = true;
                Guarded(c, EngineCall::Start, [c] { c->Start(); });
            }
        }
        m_startScratch.clear();
    }
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Component* owner, Routine routine)
{
    // Runs at once up to its first wait, as callers expect.
    CurrentWorld current(this, g_current);
    return m_routines->Start(owner, std::move(routine));
}

void World::StopRoutine(RoutineHandle handle)
{
    m_routines->Stop(handle);
}

void World::StopRoutines(Component* owner)
{
    // Called when a component or its object is destroyed; ComponentLeftLive does not call it when
    // one is merely disabled.
    m_routines->StopOwnedBy(owner);
}

size_t World::RoutineCount() const
{
    return m_routines->Count();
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
    // A new scene becomes active only if there is no active one; creating a second leaves the
    // first active.
    if (!m_activeScene) m_activeScene = raw;
    return raw;
}

void World::LoadScene(const std::string& name, LoadSceneMode mode, std::function<void(bool)> done)
{
    m_sceneLoader->Load(name, mode, std::move(done));
}

void World::UnloadScene(const std::string& name, std::function<void(bool)> done)
{
    m_sceneLoader->Unload(name, std::move(done));
}

bool World::HasPendingSceneOps() const
{
    return m_sceneLoader->HasPending();
}

bool World::CanLoadScene(const std::string& name) const
{
    return m_sceneLoader->Exists(name);
}

void World::AddSceneLoadedListener(std::function<void(const std::string&)> listener)
{
    m_sceneLoader->AddLoadedListener(std::move(listener));
}

void World::SetSceneBuilder(SceneBuilder builder, SceneExists exists)
{
    m_sceneLoader->SetBuilder(std::move(builder), std::move(exists));
}

// ---------------------------------------------------------------- frame

void World::AddFrameHook(FrameHook* hook)
{
    m_hooks.push_back(hook);
}

void World::RemoveFrameHook(FrameHook* hook)
{
    auto it = std::find(m_hooks.begin(), m_hooks.end(), hook);
    // Nulled, not erased, because a hook may remove itself or another while Frame steps through
    // the list; Frame drops the nulls afterwards.
    if (it != m_hooks.end()) *it = nullptr;
}

void World::FixedStep()
{
    // Time left over carries into the next frame. With steps of 0.02, a frame of 0.05 runs two and
    // keeps 0.01; another 0.05 makes 0.06 and runs three. The step length must stay above the
    // tolerance below, as at zero the loop would not end.
    m_fixedAccumulator += time.deltaTime;
    // A small tolerance keeps 0.02 s steps from drifting a step late on float noise.
    while (m_fixedAccumulator >= time.fixedDeltaTime - 1e-7)
    {
        m_fixedAccumulator -= time.fixedDeltaTime;
        time.fixedTime += time.fixedDeltaTime;
        time.inFixedStep = true;
        RunCallList(CallList::FixedUpdate);
        m_physics->Step();
        time.inFixedStep = false;
    }
}

void World::Frame(float unscaledSeconds)
{
    CurrentWorld current(this, g_current ? g_current : this);
    time.Advance(unscaledSeconds);
    Trace::Get().SetFrame(static_cast<long>(time.frameCount));
    m_sceneLoader->Process();
    FixedStep();
    // Starts come after the physics steps, so a newly enabled component may get FixedUpdate before
    // its Start, but not Update.
    RunStarts();
    RunCallList(CallList::Update);
    m_routines->Run();
    // The size is read each round, so a hook added by another hook already steps in this frame.
    for (size_t i = 0; i < m_hooks.size(); ++i)
        if (m_hooks[i]) m_hooks[i]->Step(*this);
    m_hooks.erase(std::remove(m_hooks.begin(), m_hooks.end(), nullptr), m_hooks.end());
    RunCallList(CallList::LateUpdate);
    FlushDestroyed();
}

// ---------------------------------------------------------------- notices

template <class F> void World::Broadcast(EngineCall call, bool ComponentType::*hears, F&& notify)
{
    // Listeners are gathered before the first call, as a notice may create or destroy objects and
    // so reorder m_objects. A Ref to a component destroyed meanwhile gives null and is passed
    // over.
    std::vector<Ref<Component>> all;
    for (SceneObject* o : m_objects)
        for (auto& c : o->m_components)
            if (c->m_awoken && !c->m_destroyed && (c->m_type ? *c->m_type : c->Type()).*hears)
                all.emplace_back(c.get());
    for (auto& ref : all)
        if (Component* c = ref.Get()) Guarded(c, call, [&notify, c] { notify(*c); });
}

void World::BroadcastPause(bool paused)
{
    Broadcast(EngineCall::OnApplicationPause, &ComponentType::hearsPause,
              [paused](Component& c) { c.OnApplicationPause(paused); });
}

void World::BroadcastQuit()
{
    Broadcast(EngineCall::OnApplicationQuit, &ComponentType::hearsQuit,
              [](Component& c) { c.OnApplicationQuit(); });
}

bool World::SendHostMessage(const std::string& objectName, const std::string& method, const std::string& arg)
{
    SceneObject* o = FindObject(objectName);
    if (!o)
    {
        Log::Warning("Host message " + method + " for missing object '" + objectName + "' dropped");
        return false;
    }
    // Handles are taken first because a handler may change the component list. Whether a component
    // is active is checked just before its turn, so an earlier handler can still switch it off.
    // The result is true once the object is found, even if no component was active.
    std::vector<Ref<Component>> comps;
    for (auto& c : o->m_components)
        comps.emplace_back(c.get());
    for (auto& c : comps)
        if (Component* target = c.Get(); target && target->IsActiveAndEnabled())
            Guarded(target, EngineCall::OnHostMessage, [&] { target->OnHostMessage(method, arg); });
    return true;
}

// ---------------------------------------------------------------- faults

void World::ReportFault(Component* component, EngineCall call, std::exception_ptr error)
{
    if (m_strict && !m_tearingDown)
    {
        // With no tree being destroyed the exception goes straight on to the caller of Guarded.
        // During destruction only the first one is kept, and DestroyNow throws it when done.
        if (!m_heldFault) std::rethrow_exception(error);
        if (!*m_heldFault) *m_heldFault = error;
        return;
    }
    // One bit per kind of call: Update is value 3 and gives 8, OnDestroy 7 gives 128. The last
    // kind is 13, so the 16 bits have room for two more.
    const auto bit = uint16_t(1u << uint8_t(call));
    if (component->m_faultsLogged & bit) return;
    component->m_faultsLogged |= bit;
    SceneObject* o = component->Object();
    LogFault(o ? PathOf(o) : std::string("?"), component->TypeName(), call, error);
}

void World::ReportFault(SceneObject* object, EngineCall call, std::exception_ptr error)
{
    if (m_strict && !m_tearingDown)
    {
        if (!m_heldFault) std::rethrow_exception(error);
        if (!*m_heldFault) *m_heldFault = error;
        return;
    }
    const auto bit = uint16_t(1u << uint8_t(call));
    // Without an object there is nowhere to note the fault, so such a fault is logged each time.
    if (object && (object->m_faultsLogged & bit)) return;
    if (object) object->m_faultsLogged |= bit;
    LogFault(object ? PathOf(object) : std::string("?"), "", call, error);
}

std::string World::PathOf(const SceneObject* o) const
{
    const SceneObject* top = o;
    while (top->transform.Parent())
        top = top->transform.Parent()->Owner();
    // The detached root has no parent any more, so the old parent's path is put in front. If "Pop"
    // hung under "Home/Canvas", its child "Icon" is still reported as "Home/Canvas/Pop/Icon".
    if (top == m_destroyRoot && m_destroyRootParent) return PathOf(m_destroyRootParent) + "/" + o->Path();
    return o->Path();
}

void World::LogFault(const std::string& where, const std::string& type, EngineCall call,
                     std::exception_ptr error)
{
    std::string what = "an exception that is not a std::exception";
    try
    {
        // An exception_ptr does not give access to its exception, so it is thrown again here just
        // to read the text. Anything not derived from std::exception keeps the default wording.
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
    }
    // The text comes from game code; keep one line of it.
    constexpr size_t MAX_WHAT = 200;
    if (what.size() > MAX_WHAT) what = what.substr(0, MAX_WHAT) + "...";
    std::string who = type.empty() ? "" : " of " + type;
    Log::Error(std::string(EngineCallName(call)) + who + " on '" + where + "' threw: " + what +
               " (logged once; the frame went on)");
}
} // namespace sq
