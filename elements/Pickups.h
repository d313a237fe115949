#pragma once
// The pickups the blob collects once: growth blobs, gems and keys. Each deactivates itself on the
// first contact, so the other parts touching it in the same pass find nothing.

#include "level/Element.h"
#include "level/PatternCensus.h"
#include "platform/render/Renderers.h"

// Gives back the first missing part, or grows the blob by one step.
class BlobElement : public sq::ComponentT<BlobElement, Element>, public IGrowthPickup
{
public:
    static constexpr const char* TYPE = "BlobElement";
    sq::Ref<sq::SceneObject> model;
    sq::Ref<sq::MeshRenderer> render;

    void Fields(sq::FieldVisitor& v) override;
    void Init() override {}
    void OnHit(IPlayerCollider& collider) override;
    // Dresses the pickup in the player's bubble look.
    void SetMaterial(sq::MaterialPtr mat);
};

// A gem: two more gems for this run.
class CoinElement : public sq::ComponentT<CoinElement, Element>
{
public:
    static constexpr const char* TYPE = "CoinElement";
    static constexpr int GEM_VALUE = 2;
    sq::Ref<sq::SceneObject> earnCoinFx;

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
};

// A key: one more key in the player's record, shown on the key bar.
class KeyElement : public sq::ComponentT<KeyElement, Element>
{
public:
    static constexpr const char* TYPE = "KeyElement";
    sq::Ref<sq::SceneObject> fx;

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
};
