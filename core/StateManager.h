#pragma once
// A small enum-keyed state machine: the current state's Execute runs once per frame.

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/trace/Trace.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

class State
{
public:
    virtual ~State() = default;
    // Called when the state becomes current, with the machine's owner.
    virtual void Enter(sq::Component* data) {}
    // Called when another state (or this one again) becomes current.
    virtual void Exit() {}
    // Called once per frame while current.
    virtual void Execute() {}
};

// Raised by ChangeState for a key with no registered state.
class StateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template <class Key> class StateManager
{
public:
    using KeyName = std::string (*)(Key);
    explicit StateManager(KeyName keyName) : m_keyName(keyName) {}

    Key CurrentStateKey() const { return _stateKey; }
    State* CurrentState() const { return currentState; }
    State* LastState() const { return lastState; }

    void Configure(sq::Component* o) { owner = o; }
    // Registering a key twice is refused and changes nothing.
    void AddState(Key key, std::unique_ptr<State> state)
    {
        if (states.count(key)) throw StateError("State " + m_keyName(key) + " is already registered");
        states.emplace(key, std::move(state));
    }
    void ChangeState(Key key)
    {
        auto it = states.find(key);
        if (it == states.end())
            throw StateError("State " + m_keyName(key) + " selectionMode exist in state stack");
        if (currentState)
        {
            lastState = currentState;
            currentState->Exit();
        }
        _stateKey = key;
        currentState = it->second.get();
        sq::Trace::Get().EmitText("state", {{"to", m_keyName(key)}});
        currentState->Enter(owner);
        sq::Log::Warning("Change state to: " + m_keyName(key));
    }
    void UpdateExecute()
    {
        if (currentState) currentState->Execute();
    }

private:
    Key _stateKey{};
    std::map<Key, std::unique_ptr<State>> states;
    State* currentState = nullptr;
    State* lastState = nullptr;
    sq::Component* owner = nullptr;
    KeyName m_keyName;
};
