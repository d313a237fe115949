#pragma once
// The component base. Lifecycle, in the order the engine calls it:
//   Awake        once, when the component's object is first active in the hierarchy
//   OnEnable     each time the component becomes enabled while its object is active
//   Start        once, at the start of the first frame update after it was first enabled
//   FixedUpdate  every physics step (0.02 s of game time), only if UseFixedUpdate()
//   Update       every frame, only if UseUpdate()
//   LateUpdate   every frame after tweens and routines, only if UseLateUpdate()
//   OnDisable    when disabled, when its object leaves the active hierarchy, or before OnDestroy
//   OnDestroy    once, at the end of the frame in which its object was destroyed (if it was awoken)
// OnTriggerEnter is called when a trigger contact begins between a volume on this object and another.

#include "platform/scene/Fields.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace sq
{
class SceneObject;
class Transform;
class TriggerVolume;
class World;
class Routine;
class RoutineHandle;

// A component class's place among the component classes, so that lookups by type are a walk up a
// short chain of pointers instead of a dynamic_cast. Every concrete class gets one through
// ComponentT, every abstract base that lookups name through ComponentKind.
struct ComponentType
{
    const ComponentType* base; // null for Component itself
    const std::type_info* info;
    // Whether the class overrides the application notices: the world tells only those that do
    // (a quit notice to every object of a level was a walk over all its components).
    bool hearsPause = true;
    bool hearsQuit = true;
    bool IsA(const ComponentType& type) const
    {
        for (const ComponentType* t = this; t; t = t->base)
            if (t == &type) return true;
        return false;
    }
};
class Component;
template <class T> constexpr const ComponentType* BaseComponentType();
// A class that does not override a notice names Component's own function through its own name.
template <class T>
inline constexpr bool HEARS_PAUSE =
    !std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)>;
template <class T>
inline constexpr bool HEARS_QUIT = !std::is_same_v<decltype(&T::OnApplicationQuit), void (Component::*)()>;
template <class T>
inline constexpr ComponentType COMPONENT_TYPE{BaseComponentType<T>(), &typeid(T), HEARS_PAUSE<T>,
                                              HEARS_QUIT<T>};

class Component
{
public:
    using TypeSelf = Component;

    Component() = default;
    Component(const Component& o) : m_enabled(o.m_enabled), m_calls(o.m_calls) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Name used by templates ("type") and logs.
    virtual const char* TypeName() const = 0;
    // The most derived class's type (ComponentT fills it in).
    virtual const ComponentType& Type() const = 0;
    // Copy for instantiation; references are remapped afterwards through Fields().
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Lists the template-settable values and references.
    virtual void Fields(FieldVisitor& v) {}

    // Called once when the object first becomes active.
    virtual void Awake() {}
    // Called each time the component becomes enabled and active.
    virtual void OnEnable() {}
    // Called once before the first Update after enabling.
    virtual void Start() {}
    // Called every frame while enabled and active (after UseUpdate()).
    virtual void Update() {}
    // Called every physics step while enabled and active (after UseFixedUpdate()).
    virtual void FixedUpdate() {}
    // Called every frame after tweens and routines (after UseLateUpdate()).
    virtual void LateUpdate() {}
    // Called when the component stops being enabled and active.
    virtual void OnDisable() {}
    // Called once when the component is destroyed, if it was awoken.
    virtual void OnDestroy() {}
    // Called when a trigger volume of this object starts touching `other`.
    virtual void OnTriggerEnter(TriggerVolume& other) {}
    // Called on every live component when the application is paused (true) or resumed (false).
    virtual void OnApplicationPause(bool paused) {}
    // Called on every live component once, when the application is about to quit.
    virtual void OnApplicationQuit() {}
    // Called when the host sends a message to this component's object by name.
    virtual void OnHostMessage(const std::string& method, const std::string& arg) {}

    SceneObject* Object() const { return m_object; }
    Transform& transform() const;
    World& world() const;
    const std::string& Name() const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool Awoken() const { return m_awoken; }

    // Timed routine bound to this component's object: stops when the object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();

    LifeBlock* LifeBlockOf() const { return m_life.Block(); }

    enum CallMask : uint8_t
    {
        CALL_UPDATE = 1,
        CALL_FIXED_UPDATE = 2,
        CALL_LATE_UPDATE = 4
    };

protected:
    // Per-frame calls are opt-in; ask for them in the constructor.
    void UseUpdate() { m_calls |= CALL_UPDATE; }
    void UseFixedUpdate() { m_calls |= CALL_FIXED_UPDATE; }
    void UseLateUpdate() { m_calls |= CALL_LATE_UPDATE; }

private:
    friend class SceneObject;
    friend class World;
    template <class T> friend T* ComponentAs(Component* c);

    SceneObject* m_object = nullptr;
    mutable Component* m_copy = nullptr;   // the copy World::CloneTrees is making of this one
    const ComponentType* m_type = nullptr; // Type(), kept when attached: lookups skip the virtual call
    Lifetime m_life;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_live = false; // OnEnable delivered and OnDisable pending
    bool m_destroyed = false;
    uint8_t m_calls = 0;
    int m_slot[3] = {-1, -1, -1}; // index in the world's call lists
    int m_startSlot = -1;         // index in the world's pending-Start list
    uint16_t m_faultsLogged = 0;  // one bit per EngineCall that threw and was logged
};

// True when lookups through `Base` can find its derived classes: it is Component itself or was
// declared with ComponentKind or ComponentT.
template <class Base>
inline constexpr bool KIND_DECLARED =
    std::is_same_v<Base, Component> || std::is_same_v<typename Base::TypeSelf, Base>;

// An abstract component class that others derive from and lookups name (GetComponent<Element>):
//   class Element : public ComponentKind<Element> { ... };
template <class Self, class Base = Component> class ComponentKind : public Base
{
    static_assert(KIND_DECLARED<Base>,
                  "a component base between Component and this class skips ComponentKind: "
                  "declare it as ComponentKind<Base, ItsBase>");

public:
    using Base::Base;
    using TypeSelf = Self;
    using TypeBase = Base;
};

// CRTP helper: fills in TypeName, Type and Clone. Declare components as
//   class Foo : public ComponentT<Foo> { public: static constexpr const char* TYPE = "Foo"; ... };
template <class Derived, class Base = Component> class ComponentT : public Base
{
    static_assert(KIND_DECLARED<Base>,
                  "a component base between Component and this class skips ComponentKind: "
                  "declare it as ComponentKind<Base, ItsBase>");

public:
    using Base::Base;
    using TypeSelf = Derived;
    using TypeBase = Base;
    const char* TypeName() const override { return Derived::TYPE; }
    const ComponentType& Type() const override { return COMPONENT_TYPE<Derived>; }
    std::unique_ptr<Component> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

template <class T> constexpr const ComponentType* BaseComponentType()
{
    if constexpr (std::is_same_v<T, Component>)
        return nullptr;
    else
        return &COMPONENT_TYPE<typename T::TypeBase>;
}

template <class T> T* ComponentAs(Component* c)
{
    if constexpr (std::is_same_v<T, Component>)
        return c;
    else if constexpr (std::is_base_of_v<Component, T>)
    {
        static_assert(
            std::is_same_v<typename T::TypeSelf, T>,
            "declare the class with ComponentT (concrete) or ComponentKind (abstract) to look it up");
        if (!c) return nullptr;
        const ComponentType& type = c->m_type ? *c->m_type : c->Type();
        return type.IsA(COMPONENT_TYPE<T>) ? static_cast<T*>(c) : nullptr;
    }
    else
        // An interface beside the component classes (IStrengthBlock): it has no type of its own.
        return dynamic_cast<T*>(c);
}
template <class T> const T* ComponentAs(const Component* c)
{
    return ComponentAs<T>(const_cast<Component*>(c));
}
} // namespace sq
