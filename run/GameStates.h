#pragma once
// The states of a run. Only Init, Play, Win and Lose are registered; the others carry the base
// behaviour and exist for the state table.

#include "core/StateManager.h"

class Gameplay;

class GameStateBase : public State
{
public:
    void Enter(sq::Component* data) override;

protected:
    Gameplay* game = nullptr;
};

class InitState : public GameStateBase
{
public:
    void Enter(sq::Component* data) override;
    void Execute() override;
};

class PlayState : public GameStateBase
{
public:
    void Enter(sq::Component* data) override { GameStateBase::Enter(data); }
    void Execute() override;
};

class WinState : public GameStateBase
{
public:
    void Enter(sq::Component* data) override;
};

class LoseState : public GameStateBase
{
public:
    void Enter(sq::Component* data) override;
};

class IntroState : public GameStateBase
{
};
class PauseState : public GameStateBase
{
};
class ResumeState : public GameStateBase
{
};
class RetryState : public GameStateBase
{
};
