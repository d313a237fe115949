/*
 * Turns contacts with the track's pads into requests to the current IElementHost. Jump pads reach
 * the character through JumpCharacter, while the speed pad calls the host directly. With no host
 * the requests are dropped, but the pads' own changes still happen.
 */
#include "elements/Movers.h"

#include "elements/IElementHost.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "player/Character.h"

using namespace sq;

SQ_REGISTER_COMPONENT(SpeedUp)
SQ_REGISTER_COMPONENT(Springs)
SQ_REGISTER_COMPONENT(Kicker)
SQ_REGISTER_COMPONENT(MegaKicker)

namespace
{
void JumpCharacter()
{
    IElementHost* host = IElementHost::Current();
    if (Character* c = host ? host->GetCharacter() : nullptr) c->Jump();
}
} // namespace

void SpeedUp::OnHit(IPlayerCollider&)
{
    // A pad may carry several volumes, so all those found are switched off before the boost, which
    // keeps one pad from boosting twice.
    for (TriggerVolume* volume : Object()->GetComponentsInChildren<TriggerVolume>())
        if (volume->Enabled()) volume->SetEnabled(false);
    if (IElementHost* host = IElementHost::Current()) host->SpeedUp();
}

void Springs::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("model", model);
}

void Springs::OnHit(IPlayerCollider&)
{
    JumpCharacter();
    if (model) Tweens::LocalMoveY(model->transform, SPRUNG_HEIGHT, SPRING_SECONDS);
}

void Kicker::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("model", model);
}

void Kicker::OnHit(IPlayerCollider&)
{
    JumpCharacter();
}
