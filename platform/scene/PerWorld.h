#pragma once
// A value each world holds for itself, for the fields game code reaches by a class name
// (`Gameplay::Instance`, `BonusCoinElement::XCount`): the static object holds only its key and
// the value a new world starts with; reads and writes go to the current world. With no world
// current, reads give the starting value and writes are a programmer's error (lost in release).

#include "platform/core/Assert.h"
#include "platform/scene/World.h"

#include <type_traits>
#include <utility>

namespace sq
{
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
        World* world = World::Current();
        SQ_ASSERT(world, "a per-world value was set with no world current");
        if (world) Slot(*world) = std::move(value);
    }
    const PerWorld& operator=(T value) const
    {
        Set(std::move(value));
        return *this;
    }

    // Pointers and handles read through, as the plain static did.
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
// current it is a programmer's error; release builds then get a fresh T that the next call
// replaces, so nothing outlives the call.
template <class T> T& CurrentState()
{
    World* world = World::Current();
    SQ_ASSERT(world, "per-world state was reached with no world current");
    if (world) return world->State<T>();
    static thread_local T scratch;
    scratch = T{};
    return scratch;
}
} // namespace sq
