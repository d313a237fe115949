#include "core/CoolPool.h"

#include "platform/template/ComponentRegistry.h"

using namespace sq;

SQ_REGISTER_COMPONENT(CoolPool)

namespace
{
// Destruction is deferred to the end of the frame, but a destroyed object is gone already.
SceneObject* Live(const Ref<SceneObject>& ref)
{
    SceneObject* o = ref.Get();
    return o && !o->Destroyed() ? o : nullptr;
}
} // namespace

void CoolPool::Init(const std::string& tag, const SceneObject* objectToPool, int size)
{
    auto it = pooledDict.find(tag);
    if (it != pooledDict.end())
    {
        auto& list = it->second;
        std::erase_if(list, [](const Ref<SceneObject>& o) { return !Live(o); });
        for (auto& o : list)
            o->SetActive(false);
    }
    else
    {
        it = pooledDict.emplace(tag, std::vector<Ref<SceneObject>>{}).first;
        it->second.reserve(size > 0 ? static_cast<size_t>(size) : 0);
    }

    auto& list = it->second;
    if (static_cast<int>(list.size()) < size && !objectToPool)
    {
        Log::Warning("[CoolPool] Init of '" + tag + "' has no object to pool");
        return;
    }
    while (static_cast<int>(list.size()) < size)
    {
        SceneObject* copy = world().Instantiate(*objectToPool, &transform());
        copy->SetActive(false);
        list.emplace_back(copy);
    }
    ReserveDespawns(list.size());
}

void CoolPool::ReserveDespawns(std::size_t count)
{
    // Each pooled object may wait on one delayed despawn. Making that many routine frames and
    // dropping them unstarted leaves them on the frames' free list, so a hit that despawns later
    // takes one from there instead of the heap.
    std::vector<Routine> frames;
    frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        frames.push_back(DespawnLater({}, 0.0f));
}

SceneObject* CoolPool::SpawnObject(const std::string& tag)
{
    auto it = pooledDict.find(tag);
    if (it == pooledDict.end()) return nullptr;
    auto& list = it->second;
    SceneObject* original = nullptr;
    for (auto& ref : list)
    {
        SceneObject* o = Live(ref);
        if (!o) continue;
        if (!o->ActiveInHierarchy())
        {
            o->SetActive(true);
            return o;
        }
        if (!original) original = o;
    }
    if (!original)
    {
        Log::Warning("[CoolPool] '" + tag + "' has no object left to copy");
        return nullptr;
    }
    SceneObject* copy = world().Instantiate(*original, &transform());
    copy->SetActive(true);
    list.emplace_back(copy);
    return copy;
}

void CoolPool::Despawn(const std::string& tag, SceneObject* objectToDespawn, float delaySeconds)
{
    if (!objectToDespawn || objectToDespawn->Destroyed() || pooledDict.find(tag) == pooledDict.end()) return;
    if (delaySeconds > 0.0f)
        StartRoutine(DespawnLater(Ref<SceneObject>(objectToDespawn), delaySeconds));
    else
        objectToDespawn->SetActive(false);
}

Routine CoolPool::DespawnLater(Ref<SceneObject> object, float delaySeconds)
{
    co_await WaitSeconds{delaySeconds};
    if (SceneObject* o = Live(object)) o->SetActive(false);
}

void CoolPool::Clear()
{
    // Every run clears and re-initialises its tags; objects left behind would pile up run after run.
    for (auto& [tag, list] : pooledDict)
        for (auto& ref : list)
            if (SceneObject* o = Live(ref))
            {
                o->SetActive(false);
                world().Destroy(o);
            }
    pooledDict.clear();
}
