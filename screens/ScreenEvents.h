#pragma once
// The event-bus subscription every screen and widget makes: subscribed while shown, its own
// handler removed when hidden, the removal skipped once the bus is shutting down.

#include "core/EventManager.h"

template <class C>
void ListenWhileShown(C* self, GameEvent event, void (C::*method)(GameEvent, sq::Component*, const std::any&))
{
    if (EventManager* bus = EventManager::Instance()) bus->AddListener(event, OnEvent::Bind(self, method));
}

template <class C>
void StopListening(C* self, GameEvent event, void (C::*method)(GameEvent, sq::Component*, const std::any&))
{
    if (EventManager::ShuttingDown()) return;
    if (EventManager* bus = EventManager::Instance()) bus->RemoveEvent(event, OnEvent::Bind(self, method));
}

// The level the screens talk about: the one being played when a run is loaded, else the
// profile's next level.
int ShownLevel();

// Pays gems into the profile's balance and traces the payment ("gems": screen, how, amount), so a
// run's payments can be added up against the stored balance.
void PayGems(const char* screen, const char* how, int amount);
