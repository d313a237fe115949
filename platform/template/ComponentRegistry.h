#pragma once
// Creates components by type name for templates. Register each component type once:
//   SQ_REGISTER_COMPONENT(Character)
// in its .cpp file (the libraries are linked whole, so the registrations are never dropped).

#include "platform/scene/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace sq
{
class ComponentRegistry
{
public:
    using Factory = std::unique_ptr<Component> (*)();
    static ComponentRegistry& Get();
    void Register(const std::string& type, Factory factory);
    std::unique_ptr<Component> Create(const std::string& type) const;
    bool Has(const std::string& type) const { return m_factories.count(type) != 0; }

private:
    // Looked up for every component a template lists: hashed, never walked in order.
    std::unordered_map<std::string, Factory> m_factories;
};

template <class T> struct ComponentRegistrar
{
    ComponentRegistrar()
    {
        ComponentRegistry::Get().Register(
            T::TYPE, []() -> std::unique_ptr<Component> { return std::make_unique<T>(); });
    }
};
} // namespace sq

#define SQ_REGISTER_COMPONENT_CONCAT2(a, b) a##b
#define SQ_REGISTER_COMPONENT_CONCAT(a, b) SQ_REGISTER_COMPONENT_CONCAT2(a, b)
#define SQ_REGISTER_COMPONENT(T)                                                                             \
    static ::sq::ComponentRegistrar<T> SQ_REGISTER_COMPONENT_CONCAT(s_componentRegistrar_, __LINE__);
