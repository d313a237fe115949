/*
 * Reuses scene objects by keeping despawned copies inactive, in one pool per template and world.
 * Spawn finds or creates the template's pool, then takes a stored copy or instantiates a new one.
 * Each new copy gets a PoolMember with a weak link to its pool, which Despawn follows back; if
 * that link is missing or expired, the object is destroyed.
 */
#include "core/SimplePool.h"

#include "platform/core/Log.h"
#include "platform/scene/PerWorld.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

#include <algorithm>

using namespace sq;

using PoolMember = SimplePool::PoolMember;
SQ_REGISTER_COMPONENT(PoolMember)

SimplePool::Pool::Pool(const SceneObject& from, int initialQty) : original(&from)
{
    inactive.reserve(initialQty > 0 ? static_cast<size_t>(initialQty) : 0);
}

SceneObject* SimplePool::Pool::Spawn(const Vector3& position, const Quaternion& rotation)
{
    SceneObject* object = nullptr;
    // Stored objects may have been destroyed meanwhile, leaving empty references. The loop drops
    // those until it finds a live object or the stack runs out.
    while (!object && !inactive.empty())
    {
        object = inactive.back().Get();
        inactive.pop_back();
    }
    if (!object)
    {
        object = original->world().Instantiate(*original, position, rotation);
        object->name = original->name + " (" + std::to_string(nextId++) + ")";
        // weak_from_this() yields a usable link only when a shared_ptr owns the pool, which is why
        // Ensure builds pools with make_shared.
        object->AddComponent<PoolMember>()->myPool = weak_from_this();
    }
    // Placement comes before activation, so a reused object does not become active at its old
    // position.
    object->transform.SetPositionAndRotation(position, rotation);
    object->SetActive(true);
    return object;
}

void SimplePool::Pool::Despawn(SceneObject& object)
{
    object.SetActive(false);
    // A second despawn must not put the object on the stack twice and hand it out to two callers.
    if (std::none_of(inactive.begin(), inactive.end(),
                     [&](const Ref<SceneObject>& r) { return r == &object; }))
        inactive.emplace_back(&object);
}

std::map<const SceneObject*, std::shared_ptr<SimplePool::Pool>>& SimplePool::Pools()
{
    // Keyed by template address, so the pools belong to the world the templates live in.
    struct WorldPools
    {
        std::map<const SceneObject*, std::shared_ptr<Pool>> pools;
    };
    return sq::CurrentState<WorldPools>().pools;
}

std::shared_ptr<SimplePool::Pool> SimplePool::Ensure(const SceneObject& original, int qty)
{
    auto& pools = Pools();
    auto it = pools.find(&original);
    // A dead template's address may have been reused by a new object: that is a new pool.
    if (it != pools.end() && it->second->TemplateAlive()) return it->second;
    auto pool = std::make_shared<Pool>(original, qty);
    // This replaces a stale pool under the same address. Once nothing else holds the old pool, its
    // copies' links expire and Despawn destroys them.
    pools[&original] = pool;
    return pool;
}

void SimplePool::Preload(const SceneObject& original, int qty)
{
    std::shared_ptr<Pool> pool = Ensure(original, qty);
    std::vector<SceneObject*> objects;
    // Take the whole batch before returning any of it. Despawning inside this loop would put the
    // same object back on the stack for the next Spawn, leaving one copy instead of qty.
    for (int i = 0; i < qty; ++i)
        objects.push_back(pool->Spawn(Vector3(0.0f), QuatIdentity()));
    for (SceneObject* o : objects)
        Despawn(o);
}

SceneObject* SimplePool::Spawn(const SceneObject& original, const Vector3& position,
                               const Quaternion& rotation)
{
    return Ensure(original, DEFAULT_POOL_SIZE)->Spawn(position, rotation);
}

void SimplePool::Despawn(SceneObject* object)
{
    if (!object || object->Destroyed()) return;
    PoolMember* member = object->GetComponent<PoolMember>();
    std::shared_ptr<Pool> pool = member ? member->myPool.lock() : nullptr;
    if (!pool)
    {
        Log::Info("Object '" + object->name + "' wasn't spawned from a pool. Destroying it instead.");
        object->world().Destroy(object);
        return;
    }
    pool->Despawn(*object);
}

void SimplePool::Reset()
{
    Pools().clear();
}
