/*
 * Keeps a list of listeners per event and calls them in the order they were added. A post passes
 * over empty listeners but leaves them stored; RemoveRedundancies drops them after a scene load.
 */
#include "core/EventManager.h"

#include "platform/template/ComponentRegistry.h"

#include <algorithm>

SQ_REGISTER_COMPONENT(EventManager)

void EventManager::Awake()
{
    // The callback can outlive this manager, so it holds a Ref and tests it before use.
    sq::Ref<EventManager> self(this);
    world().AddSceneLoadedListener(
        [self](const std::string&)
        {
            if (self) self->RemoveRedundancies();
        });
}

void EventManager::AddListener(GameEvent event, OnEvent listener)
{
    Listeners[event].push_back(std::move(listener));
}

void EventManager::PostNotification(GameEvent event, sq::Component* sender, const std::any& param)
{
    auto it = Listeners.find(event);
    if (it == Listeners.end()) return;
    // The length is read again before every call: a listener removed during the post shifts the
    // later ones down, so the one right after it is skipped in this post.
    for (size_t i = 0; i < it->second.size(); ++i)
    {
        // A copy, because the listener may change this list while it runs.
        OnEvent listener = it->second[i];
        if (!listener.Empty()) listener(event, sender, param);
        // The call may have erased the event's whole entry, which would leave the old iterator
        // invalid.
        it = Listeners.find(event);
        if (it == Listeners.end()) return;
    }
}

void EventManager::RemoveEvent(GameEvent event, const OnEvent& listener)
{
    auto it = Listeners.find(event);
    if (it == Listeners.end()) return;
    // Only the first match goes: a listener added twice stays once.
    auto pos = std::find(it->second.begin(), it->second.end(), listener);
    if (pos != it->second.end()) it->second.erase(pos);
}

void EventManager::RemoveEvent(GameEvent event)
{
    Listeners.erase(event);
}

void EventManager::RemoveRedundancies()
{
    std::map<GameEvent, std::vector<OnEvent>> kept;
    for (auto& [event, list] : Listeners)
    {
        // Going backwards, an erase shifts only entries already checked.
        for (size_t i = list.size(); i-- > 0;)
            if (list[i].Empty()) list.erase(list.begin() + static_cast<long>(i));
        if (!list.empty()) kept[event] = list;
    }
    Listeners = std::move(kept);
}
