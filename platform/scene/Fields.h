/*
 * Lets a visitor walk a component's fields by name without knowing the component's class. Fields()
 * hands each member to Field, whose overloads route plain values, object references and component
 * references to the matching virtual function. Virtual functions can't be templates, so a
 * component reference is first wrapped in a slot that pairs an untyped pointer with functions that
 * know its T. Members are passed by mutable reference, so one walk serves both reading and
 * writing.
 */
#pragma once
// Field reflection for components: one Fields() method per component lists its tuning values and
// references. The template loader reads them from JSON; cloning remaps the references.

#include "platform/math/Math.h"
#include "platform/scene/Ref.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace sq
{
class SceneObject;
class Component;
// The component as a T, or null: defined with the component types in Component.h.
template <class T> T* ComponentAs(Component* c);

// Type-erased access to a Ref<T> of some component type T.
struct ComponentRefSlot
{
    // Points at the member Ref itself, not a copy, so the slot is usable only while that Ref stays
    // in place. It is the argument that get and set expect.
    void* ref;
    // The declared T, not the class of the component now held.
    const std::type_info* type;
    Component* (*get)(void* ref);
    bool (*set)(void* ref, Component* value); // false when the value is not a T
};

// Type-erased access to a std::vector<Ref<T>>.
struct ComponentRefListSlot
{
    void* list;
    const std::type_info* type;
    size_t (*size)(void* list);
    void (*resize)(void* list, size_t n);
    // The index must be below size, as it isn't checked. The slot points into the vector's
    // storage, so a resize that reallocates leaves earlier slots dangling.
    ComponentRefSlot (*at)(void* list, size_t i);
};

template <class T> ComponentRefSlot MakeComponentRefSlot(Ref<T>& ref)
{
    // The lambdas capture nothing, which lets them convert to plain function pointers; T is
    // compiled into each, so the cast restores the pointer's real type.
    return {&ref, &typeid(T), [](void* r) -> Component* { return static_cast<Ref<T>*>(r)->Get(); },
            [](void* r, Component* c) -> bool
            {
                if (!c)
                {
                    static_cast<Ref<T>*>(r)->Reset();
                    return true;
                }
                T* t = ComponentAs<T>(c);
                // On a mismatch the Ref keeps its previous target. A class derived from T is
                // accepted.
                if (!t) return false;
                static_cast<Ref<T>*>(r)->Reset(t);
                return true;
            }};
}

template <class T> ComponentRefListSlot MakeComponentRefListSlot(std::vector<Ref<T>>& list)
{
    return {&list, &typeid(T), [](void* l) { return static_cast<std::vector<Ref<T>>*>(l)->size(); },
            [](void* l, size_t n) { static_cast<std::vector<Ref<T>>*>(l)->resize(n); },
            [](void* l, size_t i)
            { return MakeComponentRefSlot((*static_cast<std::vector<Ref<T>>*>(l))[i]); }};
}

// Adding a value type means adding a Value overload here and in RefVisitor, which would otherwise
// become abstract.
class FieldVisitor
{
public:
    virtual ~FieldVisitor() = default;

    virtual void Value(const char* name, bool& v) = 0;
    virtual void Value(const char* name, int& v) = 0;
    virtual void Value(const char* name, float& v) = 0;
    virtual void Value(const char* name, std::string& v) = 0;
    virtual void Value(const char* name, Vector2& v) = 0;
    virtual void Value(const char* name, Vector3& v) = 0;
    virtual void Value(const char* name, Quaternion& v) = 0; // written as Euler degrees
    virtual void Value(const char* name, Color& v) = 0;
    virtual void Value(const char* name, std::vector<int>& v) = 0;
    virtual void Value(const char* name, std::vector<float>& v) = 0;
    virtual void Value(const char* name, std::vector<std::string>& v) = 0;
    virtual void Value(const char* name, std::vector<Vector3>& v) = 0;
    // Its elements are proxies that can't bind to bool&, so a visitor can't pass them on to the
    // single bool overload.
    virtual void Value(const char* name, std::vector<bool>& v) = 0;
    virtual void Value(const char* name, std::vector<Vector2>& v) = 0;
    virtual void Value(const char* name, std::vector<Color>& v) = 0;
    virtual void ObjectRef(const char* name, Ref<SceneObject>& ref) = 0;
    virtual void ObjectRefList(const char* name, std::vector<Ref<SceneObject>>& refs) = 0;
    virtual void ComponentRef(const char* name, ComponentRefSlot slot) = 0;
    virtual void ComponentRefList(const char* name, ComponentRefListSlot slot) = 0;

    template <class T> void Field(const char* name, T& v)
    {
        // An enum travels as an int copy, written back afterwards so that a visitor's change
        // reaches the member. The cast takes any int, so checking the range is up to the visitor.
        // Other types must match a Value overload exactly: a double doesn't bind to float& and
        // fails to compile.
        if constexpr (std::is_enum_v<T>)
        {
            int i = static_cast<int>(v);
            Value(name, i);
            v = static_cast<T>(i);
        }
        else
            Value(name, v);
    }
    // Being no template, this wins over the Ref<T> overload below and keeps SceneObject, which
    // isn't a component, away from the component slots.
    void Field(const char* name, Ref<SceneObject>& ref) { ObjectRef(name, ref); }
    void Field(const char* name, std::vector<Ref<SceneObject>>& refs) { ObjectRefList(name, refs); }
    // More specialized than the plain T overload, so a Ref is never sent to Value.
    template <class T> void Field(const char* name, Ref<T>& ref)
    {
        ComponentRef(name, MakeComponentRefSlot(ref));
    }
    template <class T> void Field(const char* name, std::vector<Ref<T>>& refs)
    {
        ComponentRefList(name, MakeComponentRefListSlot(refs));
    }
};

// Base for visitors that only care about references (cloning, validation).
class RefVisitor : public FieldVisitor
{
public:
    void Value(const char*, bool&) override {}
    void Value(const char*, int&) override {}
    void Value(const char*, float&) override {}
    void Value(const char*, std::string&) override {}
    void Value(const char*, Vector2&) override {}
    void Value(const char*, Vector3&) override {}
    void Value(const char*, Quaternion&) override {}
    void Value(const char*, Color&) override {}
    void Value(const char*, std::vector<int>&) override {}
    void Value(const char*, std::vector<float>&) override {}
    void Value(const char*, std::vector<std::string>&) override {}
    void Value(const char*, std::vector<Vector3>&) override {}
    void Value(const char*, std::vector<bool>&) override {}
    void Value(const char*, std::vector<Vector2>&) override {}
    void Value(const char*, std::vector<Color>&) override {}
    // Lists are unrolled into single calls under the list's name, so a derived visitor need only
    // implement ObjectRef and ComponentRef.
    void ObjectRefList(const char* name, std::vector<Ref<SceneObject>>& refs) override
    {
        for (auto& r : refs)
            ObjectRef(name, r);
    }
    void ComponentRefList(const char* name, ComponentRefListSlot slot) override
    {
        // The size is read once, so ComponentRef must not shrink the list during the walk.
        size_t n = slot.size(slot.list);
        for (size_t i = 0; i < n; ++i)
            ComponentRef(name, slot.at(slot.list, i));
    }
};
} // namespace sq
