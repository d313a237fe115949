#pragma once
// Base of every global service component: one per type T, found in the loaded scenes or created
// on first use (and then kept across scene loads). Once an instance is destroyed, or the
// application quits, Instance() answers null for the rest of the world's life; the instance and
// that flag belong to the world.
// Derived classes that override OnDestroy or OnApplicationQuit call the base version, unless they
// deliberately replace the quit step (the profile saves instead).

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <mutex>
#include <string>

template <class T> class Singleton : public sq::ComponentT<T>
{
public:
    static T* Instance()
    {
        sq::World* world = sq::World::Current();
        if (!world) return nullptr;
        Slot& slot = world->State<Slot>();
        if (slot.shuttingDown)
        {
            sq::Log::Warning(std::string("[Singleton] Instance '") + T::TYPE +
                             "' already destroyed. Returning null.");
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!slot.instance)
        {
            slot.instance = world->FindObjectOfType<T>();
            if (!slot.instance)
            {
                sq::SceneObject* o = world->CreateObject(std::string(T::TYPE) + " (Singleton)");
                slot.instance = o->AddComponent<T>();
                world->DontDestroyOnLoad(o);
            }
        }
        return slot.instance;
    }
    static bool ShuttingDown()
    {
        sq::World* world = sq::World::Current();
        const Slot* slot = world ? world->FindState<Slot>() : nullptr;
        return slot && slot->shuttingDown;
    }

    void OnApplicationQuit() override { this->world().template State<Slot>().shuttingDown = true; }
    void OnDestroy() override
    {
        Slot& slot = this->world().template State<Slot>();
        slot.shuttingDown = true;
        if (slot.instance == this) slot.instance = nullptr;
    }

protected:
    // The live instance, never created here; null once shutting down.
    static T* CachedInstance()
    {
        sq::World* world = sq::World::Current();
        const Slot* slot = world ? world->FindState<Slot>() : nullptr;
        return slot && !slot->shuttingDown ? slot->instance : nullptr;
    }

private:
    // The instance and the shutdown flag belong to the world: a new world starts without either.
    struct Slot
    {
        T* instance = nullptr;
        bool shuttingDown = false;
    };
    // Guards the first creation only; it holds no state of its own.
    static inline std::mutex m_Lock;
};
