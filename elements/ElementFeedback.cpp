#include "elements/ElementFeedback.h"

#include "core/CoolPool.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/tween/Tweens.h"
#include "player/BlobMuscle.h"
#include "services/SoundManager.h"

using namespace sq;

namespace ElementFeedback
{
void Sound(std::string_view key, float volume)
{
    if (SoundManager* s = SoundManager::Instance()) s->PlaySFX(key, volume);
}

void ReleaseEffect(SceneObject* effect)
{
    if (!effect) return;
    if (CoolPool* pool = CoolPool::Instance()) effect->transform.SetParent(&pool->transform(), true);
    effect->SetActive(true);
    // The pool's object survives scene loads: an effect left under it would pile up run after run.
    // The call is bound to the effect, so it never runs once the effect is gone, and a plain
    // pointer fits the callback's own storage: a hit allocates nothing for it.
    Tweens::DelayedCall(effect, EFFECT_SECONDS,
                        [effect]
                        {
                            if (!effect->Destroyed()) effect->world().Destroy(effect);
                        });
}

BlobMuscle* Part(IPlayerCollider& collider)
{
    return dynamic_cast<BlobMuscle*>(&collider);
}

Blob* PartBlob(IPlayerCollider& collider)
{
    BlobMuscle* part = Part(collider);
    return part ? part->GetBlob() : nullptr;
}
} // namespace ElementFeedback
