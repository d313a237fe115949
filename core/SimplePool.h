#pragma once
// A self-contained pool keyed by template object: spawned copies carry a PoolMember that leads
// back to their pool, so Despawn needs only the object.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sq
{
class SceneObject;
}

class SimplePool
{
public:
    static constexpr int DEFAULT_POOL_SIZE = 3;

    class Pool : public std::enable_shared_from_this<Pool>
    {
    public:
        Pool(const sq::SceneObject& from, int initialQty);
        sq::SceneObject* Spawn(const sq::Vector3& position, const sq::Quaternion& rotation);
        void Despawn(sq::SceneObject& object);
        bool TemplateAlive() const { return static_cast<bool>(original); }

    private:
        friend class SimplePool;
        int nextId = 1;
        std::vector<sq::Ref<sq::SceneObject>> inactive; // a stack
        sq::Ref<const sq::SceneObject> original;
    };

    class PoolMember : public sq::ComponentT<PoolMember>
    {
    public:
        static constexpr const char* TYPE = "SimplePool.PoolMember";
        std::weak_ptr<Pool> myPool;
    };

    // Creates `qty` objects now, so that the first spawns do not have to.
    static void Preload(const sq::SceneObject& original, int qty = 1);
    static sq::SceneObject* Spawn(const sq::SceneObject& original, const sq::Vector3& position,
                                  const sq::Quaternion& rotation);
    // Back into its pool; an object from no pool is destroyed instead.
    static void Despawn(sq::SceneObject* object);
    // Forgets every pool (a fresh world in tests and tools).
    static void Reset();

private:
    static std::shared_ptr<Pool> Ensure(const sq::SceneObject& original, int qty);
    static std::map<const sq::SceneObject*, std::shared_ptr<Pool>>& Pools();
};
