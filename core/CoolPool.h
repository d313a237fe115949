#pragma once
// Reusable effect objects under string tags, so that hits do not create scene objects each time.
// Every pooled object is a child of the pool's own object, which survives scene loads.

#include "core/Singleton.h"
#include "platform/scene/Ref.h"

#include <map>
#include <string>
#include <type_traits>
#include <vector>

class CoolPool : public Singleton<CoolPool>
{
public:
    static constexpr const char* TYPE = "CoolPool";

    // Each tag's objects in creation order.
    std::map<std::string, std::vector<sq::Ref<sq::SceneObject>>, std::less<>> pooledDict;

    // Resets the tag: its objects are deactivated and topped up to `size` copies of the template.
    // A larger pool is not shrunk.
    void Init(const std::string& tag, const sq::SceneObject* objectToPool, int size);
    template <class T> void Init(const std::string& tag, const T* objectToPool, int size)
    {
        Init(tag, objectToPool ? objectToPool->Object() : nullptr, size);
    }

    // An inactive object of the tag, activated; the pool grows when all are in use. Null for an
    // unknown tag, or when T is a component the object does not carry.
    template <class T = sq::SceneObject> T* Spawn(const std::string& tag)
    {
        sq::SceneObject* o = SpawnObject(tag);
        if constexpr (std::is_same_v<T, sq::SceneObject>)
            return o;
        else
            return o ? o->GetComponent<T>() : nullptr;
    }

    // Deactivates the object now, or after `delaySeconds` of game time if it still exists then.
    void Despawn(const std::string& tag, sq::SceneObject* objectToDespawn, float delaySeconds = 0.0f);
    void Clear();

private:
    sq::SceneObject* SpawnObject(const std::string& tag);
    sq::Routine DespawnLater(sq::Ref<sq::SceneObject> object, float delaySeconds);
    void ReserveDespawns(std::size_t count);
};
