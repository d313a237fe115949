/*
 * Handles the pickups that are used up by one contact. Each OnHit gives its reward, to the blob,
 * the host's gem count or the profile's key count, then plays a sound and leaves its object
 * inactive. Gems and keys keep an effect hidden from Init until it is released on collection.
 */
#include "elements/Pickups.h"

#include "elements/ElementFeedback.h"
#include "elements/IElementHost.h"
#include "platform/math/Math.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "player/Blob.h"
#include "profile/Profile.h"
#include "services/Taptic.h"

using namespace sq;

SQ_REGISTER_COMPONENT(BlobElement)
SQ_REGISTER_COMPONENT(CoinElement)
SQ_REGISTER_COMPONENT(KeyElement)

void BlobElement::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("model", model);
    v.Field("render", render);
}

void BlobElement::OnHit(IPlayerCollider& collider)
{
    // The pickup is spent even when the touching part has no blob to grow.
    Object()->SetActive(false);
    if (Blob* blob = ElementFeedback::PartBlob(collider)) blob->Increase();
    ElementFeedback::Sound("DM-CGS-32", 0.8f);
}

void BlobElement::SetMaterial(MaterialPtr mat)
{
    if (render) render->SetSharedMaterial(std::move(mat));
}

void CoinElement::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("earnCoinFx", earnCoinFx);
}

void CoinElement::Init()
{
    if (earnCoinFx) earnCoinFx->SetActive(false);
}

void CoinElement::OnHit(IPlayerCollider&)
{
    if (IElementHost* host = IElementHost::Current()) host->AddEarnedGem(GEM_VALUE);
    // Released before the gem is deactivated, because an effect still under the gem would be
    // hidden with it.
    ElementFeedback::ReleaseEffect(earnCoinFx.Get());
    Object()->SetActive(false);
    ElementFeedback::Sound("gem", 0.45f);
}

void KeyElement::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("fx", fx);
}

void KeyElement::Init()
{
    if (fx) fx->SetActive(false);
}

void KeyElement::OnHit(IPlayerCollider&)
{
    // The profile is updated before the host shows the key bar, so the bar can show the new count.
    // The addition saturates, so a count at the integer limit stays there instead of wrapping
    // round.
    if (Profile* profile = Profile::Instance()) profile->SetKeyAmount(SaturatingAdd(profile->KeyAmount(), 1));
    if (IElementHost* host = IElementHost::Current()) host->ShowKeyAmount();
    ElementFeedback::ReleaseEffect(fx.Get());
    Object()->SetActive(false);
    ElementFeedback::Sound("DM-CGS-45", 0.5f);
    Taptic::Selection();
}
