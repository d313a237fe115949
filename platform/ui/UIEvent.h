#pragma once
// A widget event: callbacks added by code and invoked in the order they were added.
//
// Listeners are runtime wiring that points at other live objects, so a copied widget (an
// instantiated template) starts with none: the copy of a button must not call the original's
// handlers.

#include <functional>
#include <utility>
#include <vector>

namespace sq
{
template <class... Args> class UIEvent
{
public:
    using Listener = std::function<void(Args...)>;

    UIEvent() = default;
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

    // Returns an id for RemoveListener; an empty function is ignored (id 0).
    int AddListener(Listener listener)
    {
        if (!listener) return 0;
        m_listeners.emplace_back(++m_nextId, std::move(listener));
        return m_nextId;
    }
    void RemoveListener(int id)
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            if (it->first == id)
            {
                m_listeners.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t ListenerCount() const { return m_listeners.size(); }

    // Calls a snapshot: a listener may add or remove listeners, or destroy the widget, safely.
    void Invoke(Args... args) const
    {
        std::vector<std::pair<int, Listener>> snapshot = m_listeners;
        for (auto& entry : snapshot)
            entry.second(args...);
    }

private:
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextId = 0;
};
} // namespace sq
