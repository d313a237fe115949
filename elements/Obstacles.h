#pragma once
// The harmful elements that hurt on every contact, or break apart once: a plain knock-off, a row
// of blocks, a breaking wall, and the moving obstacles (patrol, spin) whose tween sequences run
// from Init until the level is thrown away (they are bound to the moving part and die with it).

#include "level/Element.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

class Blob;

// The blob a hit goes to: the touching part's own, else the run's character's.
Blob* HitBlob(IPlayerCollider& collider);

// A placeholder kind: set-up and contacts are reported as errors and otherwise ignored.
class Obstacle : public sq::ComponentT<Obstacle, Element>
{
public:
    static constexpr const char* TYPE = "Obstacle";
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
};

class SimpleObstacle : public sq::ComponentT<SimpleObstacle, Element>
{
public:
    static constexpr const char* TYPE = "SimpleObstacle";
    void Init() override {}
    void OnHit(IPlayerCollider& collider) override;
};

class BlockObstacle : public sq::ComponentT<BlockObstacle, Element>
{
public:
    static constexpr const char* TYPE = "BlockObstacle";
    std::vector<sq::Ref<sq::SceneObject>> blocks;
    std::vector<bool> actives;                         // one per block: whether it is there
    std::vector<sq::Ref<sq::TriggerVolume>> colliders; // on the obstacle's own object, one per block

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;
    void LintAuthored(std::vector<AuthoredProblem>& out) const override;
};

class BreakObstacle : public sq::ComponentT<BreakObstacle, Element>
{
public:
    static constexpr const char* TYPE = "BreakObstacle";
    std::vector<sq::Ref<sq::SceneObject>> fragments;

    void Fields(sq::FieldVisitor& v) override;
    void Init() override {}
    void OnHit(IPlayerCollider& collider) override;
};

class PatrolObstacle : public sq::ComponentT<PatrolObstacle, Element>
{
public:
    static constexpr const char* TYPE = "PatrolObstacle";
    sq::Vector3 start{0.0f};
    sq::Vector3 end{0.0f};
    float time = 1.0f;
    float delay = 0.5f;
    sq::Ease ease = sq::Ease::Linear;
    sq::Ref<sq::SceneObject> move;
    bool random = false;
    sq::Tween mySequence;

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;
    // Where `move` will be in its parent's space `secondsAhead` from now, read off the running
    // sequence's timeline with its eases; where it is now when no sequence runs.
    sq::Vector3 LocalPositionAhead(float secondsAhead) const;

private:
    // The ends the running sequence goes between, in the order it visits them.
    sq::Vector3 m_first{0.0f};
    sq::Vector3 m_second{0.0f};
};

class SpinObstacle : public sq::ComponentT<SpinObstacle, Element>
{
public:
    static constexpr const char* TYPE = "SpinObstacle";
    sq::Vector3 end{0.0f, 360.0f, 0.0f}; // local Euler angles, degrees
    float time = 1.0f;
    sq::Ease ease = sq::Ease::Linear;
    sq::Ref<sq::SceneObject> move;
    sq::Tween mySequence;

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;
};

// Where a fragment or cube tumbles to: (R·(1, 1, 1))·k for a random rotation R and k in 30..89.
sq::Vector3 RandomTumble();
