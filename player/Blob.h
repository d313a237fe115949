#pragma once
// The player's body: six parts, a size, a skin and hit effects. Elements grow it or give a lost
// part back (Increase), knock parts off or shrink it (Decrease). Without head, arms and legs it is
// a bare bubble that shrinks with every hit and dies below MIN_SIZE.

#include "platform/core/ResetOnCopy.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "player/BlobType.h"

#include <string>
#include <utility>
#include <vector>

class BlobMuscle;
class BlobRenderer;
class IPlayerCollider;
class SkinModel;

class Blob : public sq::ComponentT<Blob>
{
public:
    static constexpr const char* TYPE = "Blob";
    static constexpr const char* EXPLODE_FX_TAG = "EXPLODE_FX_TAG";
    static constexpr const char* SPLAT_FX_TAG = "SPLAT_FX_TAG";
    static constexpr const char* INCREASE_ANIMATION_TAG = "INCREASE_ANIMATION_TAG";
    static constexpr const char* DECREASE_ANIMATION_TAG = "DECREASE_ANIMATION_TAG";
    static constexpr int FX_POOL_SIZE = 2;
    // Copies made with the pool are there before the hits, so a hit has one at hand. Splats stay
    // on the road, so each obstacle hit takes a fresh one; an explosion is handed back after
    // EXPLODE_DESPAWN_SECONDS. A run with more hits than this grows the pool as it goes.
    static constexpr int SPLAT_POOL_SIZE = 32;
    static constexpr int EXPLODE_POOL_SIZE = 8;
    static constexpr float RESIZE_SECONDS = 0.35f;
    static constexpr float MIN_SIZE = 0.7f;
    static constexpr float EXPLODE_DESPAWN_SECONDS = 5.0f;

    // Effect templates by resource path ("Effects/ExplodeFX").
    std::string explodeFX;
    std::string splatFX;
    std::string increaseAnimation;
    std::string decreaseAnimation;
    float growSize = 0.1f;

    // Runtime, below but the size: a copy is a fresh blob, and what Init found belongs to the
    // original.
    sq::ResetOnCopy<std::vector<sq::Ref<BlobRenderer>>> blobRenderers;
    sq::ResetOnCopy<std::vector<sq::Ref<BlobMuscle>>> blobMuscles;
    // One part per type, in the order the types were first found.
    sq::ResetOnCopy<std::vector<std::pair<BlobType, sq::Ref<BlobMuscle>>>> muscles;
    sq::ResetOnCopy<sq::Ref<sq::SceneObject>> bubbleModel;
    float currentSize = 1.0f;
    sq::ResetOnCopy<sq::Tween> resizeTween;
    sq::ResetOnCopy<bool> bubbleOnly{false};

    void Fields(sq::FieldVisitor& v) override;

    // Called by the character when the run is set up: skin, effects, part discovery.
    void Init();
    // Gives back the first missing part, or grows by growSize when none is missing.
    void Increase();
    void Increase(float size);
    // An obstacle hit on `collider`: loses that part (a body hit loses head and arms), shrinks a
    // bare bubble, and plays the hit effects.
    void Decrease(IPlayerCollider& collider);
    // Shrinks by `amount`; below MIN_SIZE the blob dies and the run is lost.
    void Decrease(float amount);
    // Takes every part off (the finish flight).
    void BubbleMode();
    // Puts every part back (after landing).
    void HumanMode();

    float Size() const { return currentSize; }
    sq::Animator* Animator() const { return m_animator.Get(); }
    ::SkinModel* GetSkinModel() const { return m_skinModel.Get(); }
    // The part of `type`, or null.
    BlobMuscle* Muscle(BlobType type) const;

private:
    void SetUpSkin();
    void SetUpEffects();
    void CollectParts();
    void Disconnect(BlobMuscle* part);
    void Disconnect(BlobType type);
    void Connect(BlobType type);
    BlobMuscle* GetMissingMuscle() const;
    void UpdateAnimation();
    void Dead();
    void ResizeTo(float size);
    bool Alive(BlobType type) const;
    void PlayHitEffects();
    // Trace "blob" when the size or the set of attached parts differs from the last report.
    void ReportChange();

    sq::ResetOnCopy<sq::Ref<sq::Animator>> m_animator;
    sq::ResetOnCopy<sq::Ref<::SkinModel>> m_skinModel;
    sq::ResetOnCopy<float> m_reportedSize{-1.0f};
    sq::ResetOnCopy<int> m_reportedParts{-1};
};
