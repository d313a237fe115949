/*
 * Decides whether touching a bonus balloon collects it or starts the landing, and controls the
 * balloon's look. Init hides the reward and burst before play; OnHit then compares the character's
 * head point with Centre() and updates the shared XCount or calls the host's Land(). The
 * appearance setters skip unset references, so a balloon may lack some of its visual parts.
 */
#include "elements/BonusCoinElement.h"

#include "elements/ElementFeedback.h"
#include "elements/IElementHost.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "player/Character.h"

using namespace sq;

SQ_REGISTER_COMPONENT(BonusCoinElement)

void BonusCoinElement::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("model", model);
    v.Field("earnCoinFx", earnCoinFx);
    v.Field("textMesh", textMesh);
    v.Field("balloonRender", balloonRender);
    v.Field("textRender", textRender);
    v.Field("radius", radius);
}

void BonusCoinElement::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    if (!earnCoinFx) out.push_back({"earnCoinFx", "not set; the balloon has no centre"});
}

Vector3 BonusCoinElement::Centre() const
{
    return earnCoinFx ? earnCoinFx->transform().Position() : transform().Position();
}

void BonusCoinElement::Init()
{
    if (earnCoinFx) earnCoinFx->Object()->SetActive(false);
    if (model) model->SetActive(false);
    AuthoredDataUsable();
}

void BonusCoinElement::OnHit(IPlayerCollider&)
{
    IElementHost* host = IElementHost::Current();
    if (!host || host->Finished() || Inert()) return;
    // Triggers are switched off before the outcome is decided, so another volume of this balloon
    // does not lead to a second reward or landing.
    for (TriggerVolume* volume : Object()->GetComponentsInChildren<TriggerVolume>())
        if (volume->Enabled()) volume->SetEnabled(false);
    Character* character = host->GetCharacter();
    Transform* head = character ? character->Head() : nullptr;
    // The zero vector is only a filler for a missing head; the test below checks head first, and a
    // missing head leads to landing.
    const Vector3 p = head ? head->TransformPoint({0.0f, 0.5f, 0.0f}) : Vector3(0.0f);
    // The comparison is strict: with radius 1.5, a distance of 1.4 collects and exactly 1.5 lands.
    if (head && Distance(p, Centre()) < radius)
    {
        XCount = XCount + 1;
        host->AddEarnedGem(BONUS_GEM_VALUE);
        ElementFeedback::ReleaseEffect(earnCoinFx->Object());
        if (balloonRender) balloonRender->Object()->SetActive(false);
        if (model) model->transform.SetLocalPosition({0.0f, 0.04f, 1.2f});
        ElementFeedback::Sound("DM-CGS-32", 0.5f);
    }
    else
        host->Land();
}

void BonusCoinElement::SetColor(const Color& mainColor, const Color&)
{
    if (balloonRender)
    {
        MaterialPtr m = balloonRender->SharedMaterial();
        m->color = mainColor;
    }
    if (earnCoinFx) earnCoinFx->startColor = mainColor;
    // Whole colours are assigned here, alpha included, so a fade set earlier on the backing is
    // lost. Colour first, then call SetAlpha.
    if (textRender) textRender->SharedMaterial()->color = Color{1.0f, 1.0f, 1.0f, 1.0f};
}

void BonusCoinElement::SetAlpha(float alpha)
{
    if (balloonRender)
        for (size_t i = 0; i < balloonRender->materials.size() && i < 2; ++i)
            if (balloonRender->materials[i]) balloonRender->materials[i]->color.a = alpha;
    if (textRender) textRender->SharedMaterial()->color.a = alpha;
    if (textMesh) textMesh->color.a = alpha;
}

void BonusCoinElement::SetText(const std::string& text)
{
    if (textMesh) textMesh->text = text;
}
