#pragma once
// The global publish/subscribe bus keyed by GameEvent.

#include "core/GameEvent.h"
#include "core/Singleton.h"

#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

// A listener: calls one method on one object. Two listeners are equal when both match.
class OnEvent
{
public:
    using Fn = std::function<void(GameEvent, sq::Component*, const std::any&)>;

    OnEvent() = default;
    template <class C>
    static OnEvent Bind(C* target, void (C::*method)(GameEvent, sq::Component*, const std::any&))
    {
        OnEvent e;
        e.m_target = target;
        static_assert(sizeof(method) <= sizeof(e.m_method));
        std::memcpy(e.m_method.data(), &method, sizeof(method));
        e.m_fn = [target, method](GameEvent ev, sq::Component* sender, const std::any& p)
        { (target->*method)(ev, sender, p); };
        if constexpr (std::is_base_of_v<sq::Component, C>) e.m_owner = static_cast<sq::Component*>(target);
        return e;
    }
    // A free function or lambda listener, equal to another only through the same `identity`.
    static OnEvent Of(const void* identity, Fn fn)
    {
        OnEvent e;
        e.m_target = identity;
        e.m_fn = std::move(fn);
        return e;
    }

    // Empty: no callable, or its component has been destroyed.
    bool Empty() const { return !m_fn || (m_hasOwner() && !m_owner); }
    void operator()(GameEvent ev, sq::Component* sender, const std::any& p) const { m_fn(ev, sender, p); }
    bool operator==(const OnEvent& o) const { return m_target == o.m_target && m_method == o.m_method; }

private:
    bool m_hasOwner() const { return m_owner.BlockUnchecked() != nullptr; }
    const void* m_target = nullptr;
    std::array<unsigned char, 16> m_method{};
    Fn m_fn;
    sq::Ref<sq::Component> m_owner;
};

class EventManager : public Singleton<EventManager>
{
public:
    static constexpr const char* TYPE = "EventManager";

    std::map<GameEvent, std::vector<OnEvent>> Listeners;

    void Awake() override;
    void AddListener(GameEvent event, OnEvent listener);
    void PostNotification(GameEvent event, sq::Component* sender, const std::any& param = {});
    void RemoveEvent(GameEvent event, const OnEvent& listener);
    void RemoveEvent(GameEvent event);
    void RemoveRedundancies();
};
