#pragma once
// Base of every global service component: one per type T, found in the loaded scenes or created
// on first use (and then kept across scene loads). Once an instance is destroyed, or the
// application quits, Instance() answers null for the rest of the process.
// Derived classes that override OnDestroy or OnApplicationQuit call the base version, unless they
// deliberately replace the quit step (the profile saves instead).

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <mutex>
#include <string>
#include <vector>

class SingletonRegistry
{
public:
    // Forgets every cached instance and shutdown flag: a fresh process for tests and tools.
    static void ResetAll();
    static void Add(void (*reset)());

private:
    static std::vector<void (*)()>& Resets();
};

template <class T> class Singleton : public sq::ComponentT<T>
{
public:
    static T* Instance()
    {
        if (m_ShuttingDown)
        {
            sq::Log::Warning(std::string("[Singleton] Instance '") + T::TYPE +
                             "' already destroyed. Returning null.");
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Instance)
        {
            sq::World* world = sq::World::Current();
            if (!world) return nullptr;
            Registered();
            m_Instance = world->FindObjectOfType<T>();
            if (!m_Instance)
            {
                sq::SceneObject* o = world->CreateObject(std::string(T::TYPE) + " (Singleton)");
                m_Instance = o->AddComponent<T>();
                world->DontDestroyOnLoad(o);
            }
        }
        return m_Instance;
    }
    static bool ShuttingDown() { return m_ShuttingDown; }

    void OnApplicationQuit() override { m_ShuttingDown = true; }
    void OnDestroy() override
    {
        m_ShuttingDown = true;
        if (m_Instance == this) m_Instance = nullptr;
    }

protected:
    static inline bool m_ShuttingDown = false;
    static inline std::mutex m_Lock;
    static inline T* m_Instance = nullptr;

private:
    static void Registered()
    {
        static bool added = []
        {
            SingletonRegistry::Add(
                []
                {
                    m_ShuttingDown = false;
                    m_Instance = nullptr;
                });
            return true;
        }();
        (void)added;
    }
};
