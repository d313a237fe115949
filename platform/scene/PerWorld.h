#pragma once
// A value each world holds for itself, for the fields game code reaches by a class name
// (`Gameplay::Instance`, `BonusCoinElement::XCount`): the static object holds only its key and
// the value a new world starts with; reads and writes go to the current world. With no world
// current, reads give the starting value and a write is a programmer's error (NoWorld below).

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

#include <string>
#include <type_traits>
#include <utility>

namespace sq
{
// A change reached with no world current has nowhere to go: a programmer's error, never a silent
// loss. Checked builds (development, sanitizers, tests) stop at the assertion naming `what`;
// release builds log one error line naming it and go on without the change.
inline void NoWorld(const char* what)
{
    SQ_ASSERT(World::Current(), what);
    Log::Error(std::string(what) + "; the change is lost");
}

// What such a change is made on in release builds, after NoWorld: a T made afresh from `initial`
// at every call, so nothing one call does is seen by the next.
template <class T> T& NoWorldScratch(const char* what, const T& initial = T{})
{
    NoWorld(what);
    static thread_local T scratch;
    scratch = initial;
    return scratch;
}

template <class T> class PerWorld
{
public:
    PerWorld() : m_id(NewStateId()) {}
    explicit PerWorld(T initial) : m_id(NewStateId()), m_initial(std::move(initial)) {}
    PerWorld(const PerWorld&) = delete;
    PerWorld& operator=(const PerWorld&) = delete;

    const T& Value() const
    {
        World* world = World::Current();
        return world ? Slot(*world) : m_initial;
    }
    operator const T&() const { return Value(); }

    void Set(T value) const
    {
        if (World* world = World::Current())
            Slot(*world) = std::move(value);
        else
            NoWorld("a per-world value was set with no world current");
    }
    const PerWorld& operator=(T value) const
    {
        Set(std::move(value));
        return *this;
    }

    // A slot holding a pointer or a handle is used like the pointer itself.
    auto operator->() const
    {
        if constexpr (std::is_pointer_v<T>)
            return Value();
        else
            return Value().operator->();
    }
    auto Get() const requires requires(const T& t) { t.Get(); }
    {
        return Value().Get();
    }

private:
    T& Slot(World& world) const
    {
        if (StateSlot* s = world.Slot(m_id)) return static_cast<StateOf<T>*>(s)->value;
        return static_cast<StateOf<T>&>(world.AddSlot(m_id, std::make_unique<StateOf<T>>(m_initial))).value;
    }

    size_t m_id;
    T m_initial{};
};
} // namespace sq

namespace sq
{
// The current world's state of kind T, for statics that hold a group of fields. With no world
// current it is a programmer's error (NoWorldScratch).
template <class T> T& CurrentState()
{
    if (World* world = World::Current()) return world->State<T>();
    return NoWorldScratch<T>("per-world state was reached with no world current");
}
} // namespace sq
