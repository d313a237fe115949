/*
 * Holds load and unload requests in one queue and carries them out when Process runs in a frame
 * after the one that asked. Process splits off the requests that are due and hands each to DoLoad
 * or DoUnload, which edit the world's scene lists directly and finish by calling the request's
 * done callback. The two share m_replaced, which lets an unload succeed when an earlier load in
 * the same batch already removed its scene. A load switches the active scene while the builder
 * runs, so the objects it makes land in the new scene.
 */
#include "platform/scene/SceneLoader.h"

#include "platform/core/Log.h"
#include "platform/trace/Trace.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace sq
{
void SceneLoader::Load(const std::string& name, LoadSceneMode mode, std::function<void(bool)> done)
{
    m_ops.push_back({true, name, mode, std::move(done), m_world.time.frameCount});
}

void SceneLoader::Unload(const std::string& name, std::function<void(bool)> done)
{
    m_ops.push_back({false, name, LoadSceneMode::Additive, std::move(done), m_world.time.frameCount});
}

void SceneLoader::AddLoadedListener(std::function<void(const std::string&)> listener)
{
    m_loadedListeners.push_back(std::move(listener));
}

void SceneLoader::SetBuilder(World::SceneBuilder builder, World::SceneExists exists)
{
    m_builder = std::move(builder);
    m_exists = std::move(exists);
}

void SceneLoader::Process()
{
    if (m_ops.empty()) return;
    std::vector<Op> ready;
    std::vector<Op> later;
    // A request made in frame 7 stays queued while frameCount is 7 and runs when it is 8.
    for (auto& op : m_ops)
        (op.requestedFrame < m_world.time.frameCount ? ready : later).push_back(std::move(op));
    // The queue is replaced before any request runs, because callbacks may call Load or Unload,
    // and those append to m_ops rather than to the list being walked.
    m_ops = std::move(later);
    m_replaced.clear();
    for (auto& op : ready)
    {
        if (op.load)
            DoLoad(op);
        else
            DoUnload(op);
    }
}

void SceneLoader::DoLoad(Op& op)
{
    World& w = m_world;
    // Checked before anything is torn down, so a Single load of an unknown name leaves the present
    // scenes standing.
    if (m_exists && !m_exists(op.name))
    {
        Log::Error("Scene '" + op.name + "' couldn't be loaded because it does not exist");
        if (op.done) op.done(false);
        return;
    }
    if (op.mode == LoadSceneMode::Single)
    {
        std::vector<Scene*> old = w.m_loadedScenes;
        for (Scene* s : old)
        {
            m_replaced.push_back(s->Name());
            // A copy, so the walk does not depend on the scene's own root list staying unchanged
            // during destruction.
            std::vector<SceneObject*> roots = s->m_roots;
            for (SceneObject* r : roots)
                w.DestroyNow(r);
            s->m_loaded = false;
        }
        w.m_loadedScenes.clear();
        w.m_activeScene = nullptr;
        w.m_scenes.erase(std::remove_if(w.m_scenes.begin(), w.m_scenes.end(),
                                        [&w](const std::unique_ptr<Scene>& s) {
                                            return !s->m_loaded && s.get() != w.m_dontDestroyScene &&
                                                   s.get() != w.m_prototypeScene;
                                        }),
                         w.m_scenes.end());
    }
    auto scene = std::make_unique<Scene>(op.name);
    Scene* raw = scene.get();
    w.m_scenes.push_back(std::move(scene));
    w.m_loadedScenes.push_back(raw);
    raw->m_loaded = true;
    // With A active, adding B makes B active only while it is built, then A returns. With nothing
    // active, B is recorded as the previous scene too and so stays active.
    if (op.mode == LoadSceneMode::Single || !w.m_activeScene) w.m_activeScene = raw;
    Scene* previousActive = w.m_activeScene;
    // Objects the scene builds belong to it, not to whichever scene was active.
    w.m_activeScene = raw;
    // Traced before the scene's objects wake, so their own events follow the load in the trace.
    Trace::Get().Emit(
        "scene", OrderedJson{{"op", op.mode == LoadSceneMode::Single ? "load" : "add"}, {"name", op.name}});
    bool ok = m_builder ? m_builder(w, *raw, op.name) : true;
    w.m_activeScene = op.mode == LoadSceneMode::Single ? raw : previousActive;
    // Listeners are told whatever the builder returned; only done receives ok.
    for (size_t i = 0; i < m_loadedListeners.size(); ++i)
        m_loadedListeners[i](op.name);
    if (op.done) op.done(ok);
}

void SceneLoader::DoUnload(Op& op)
{
    World& w = m_world;
    Scene* s = w.GetScene(op.name);
    if (!s && std::find(m_replaced.begin(), m_replaced.end(), op.name) != m_replaced.end())
    {
        // One entry answers one unload, so a repeated request for the same name is not excused by
        // it.
        m_replaced.erase(std::find(m_replaced.begin(), m_replaced.end(), op.name));
        if (op.done) op.done(true);
        return;
    }
    if (!s)
    {
        Log::Warning("Scene '" + op.name + "' is not loaded and cannot be unloaded");
        if (op.done) op.done(false);
        return;
    }
    std::vector<SceneObject*> roots = s->m_roots;
    for (SceneObject* r : roots)
        w.DestroyNow(r);
    s->m_loaded = false;
    w.m_loadedScenes.erase(std::find(w.m_loadedScenes.begin(), w.m_loadedScenes.end(), s));
    // Chosen after the scene has left the loaded list, so front() cannot be the scene going away.
    if (w.m_activeScene == s) w.m_activeScene = w.m_loadedScenes.empty() ? nullptr : w.m_loadedScenes.front();
    // Erasing the owning pointer frees the scene, which is why the lines below use op.name and not
    // s.
    w.m_scenes.erase(std::find_if(w.m_scenes.begin(), w.m_scenes.end(),
                                  [s](const std::unique_ptr<Scene>& p) { return p.get() == s; }));
    Trace::Get().Emit("scene", OrderedJson{{"op", "unload"}, {"name", op.name}});
    if (op.done) op.done(true);
}
} // namespace sq
