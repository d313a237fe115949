#pragma once
// Screen scene loads and unloads for the world. Requests complete at the start of a later frame,
// in the order they were made; a load builds the scene's objects through the scene builder (the
// template system's scene files) and tells the listeners.

#include "platform/scene/World.h"

#include <functional>
#include <string>
#include <vector>

namespace sq
{
class SceneLoader
{
public:
    explicit SceneLoader(World& world) : m_world(world) {}

    void Load(const std::string& name, LoadSceneMode mode, std::function<void(bool)> done);
    void Unload(const std::string& name, std::function<void(bool)> done);
    bool HasPending() const { return !m_ops.empty(); }
    // A scene the builder can make (with no "exists" check set, every name).
    bool Exists(const std::string& name) const { return !m_exists || m_exists(name); }
    void AddLoadedListener(std::function<void(const std::string&)> listener);
    void SetBuilder(World::SceneBuilder builder, World::SceneExists exists);
    // Completes the requests made before this frame; newer ones wait for the next.
    void Process();

private:
    struct Op
    {
        bool load;
        std::string name;
        LoadSceneMode mode;
        std::function<void(bool)> done;
        int64_t requestedFrame;
    };
    void DoLoad(Op& op);
    void DoUnload(Op& op);

    World& m_world;
    std::vector<Op> m_ops;
    std::vector<std::function<void(const std::string&)>> m_loadedListeners;
    World::SceneBuilder m_builder;
    World::SceneExists m_exists;
    // Scenes a load as the only scene removed in the batch being processed: an unload asked for
    // in the same handler as that reload has already happened.
    std::vector<std::string> m_replaced;
};
} // namespace sq
