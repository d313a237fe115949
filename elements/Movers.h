#pragma once
// The pads that move the character: a speed pad (once), springs and kickers (every time, though a
// jump already in flight ignores them), and the kicker that does nothing.

#include "level/Element.h"

class SpeedUp : public sq::ComponentT<SpeedUp, Element>
{
public:
    static constexpr const char* TYPE = "SpeedUp";
    void Init() override {}
    void OnHit(IPlayerCollider& collider) override;
};

class Springs : public sq::ComponentT<Springs, Element>
{
public:
    static constexpr const char* TYPE = "Springs";
    static constexpr float SPRUNG_HEIGHT = 0.5f;
    static constexpr float SPRING_SECONDS = 0.1f;
    sq::Ref<sq::SceneObject> model; // the moving part

    void Fields(sq::FieldVisitor& v) override;
    void Init() override {}
    void OnHit(IPlayerCollider& collider) override;
};

class Kicker : public sq::ComponentT<Kicker, Element>
{
public:
    static constexpr const char* TYPE = "Kicker";
    sq::Ref<sq::SceneObject> model;

    void Fields(sq::FieldVisitor& v) override;
    void Init() override {}
    void OnHit(IPlayerCollider& collider) override;
};

class MegaKicker : public sq::ComponentT<MegaKicker, Element>
{
public:
    static constexpr const char* TYPE = "MegaKicker";
    void Init() override {}
    void OnHit(IPlayerCollider&) override {}
};
