/*
 * Makes a one-use gate that grows or shrinks the blob. Init draws the kind and keeps it only as
 * which of the two models is active. OnHit reads it back through Grows, resizes the blob by
 * SIZE_STEP and hides both models.
 */
#include "elements/GateElement.h"

#include "elements/ElementFeedback.h"
#include "platform/core/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "player/Blob.h"

using namespace sq;

SQ_REGISTER_COMPONENT(GateElement)

void GateElement::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("blobModel", blobModel);
    v.Field("maceModel", maceModel);
    v.Field("render", render);
    v.Field("hitCollider", hitCollider);
}

void GateElement::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    if (!blobModel) out.push_back({"blobModel", "not set; the gate cannot show which kind it is"});
    if (!maceModel) out.push_back({"maceModel", "not set; the gate cannot show which kind it is"});
}

void GateElement::Init()
{
    hitCollider = Object()->GetComponentInChildren<TriggerVolume>(true);
    // The draw comes before the data check, so a gate with unusable data still consumes one random
    // number.
    const bool grows = Random::RangeInclusive(0, 1) == 1;
    if (!AuthoredDataUsable()) return;
    blobModel->SetActive(grows);
    maceModel->SetActive(!grows);
}

void GateElement::OnHit(IPlayerCollider& collider)
{
    Blob* blob = ElementFeedback::PartBlob(collider);
    if (!blob || Inert()) return;
    // Off before the blob changes: once both models are hidden Grows returns false, so another
    // contact would count as a shrinking gate.
    if (hitCollider) hitCollider->SetEnabled(false);
    if (Grows())
    {
        blob->Increase(SIZE_STEP);
        ElementFeedback::Sound("DM-CGS-32", 1.0f);
    }
    else
    {
        blob->Decrease(SIZE_STEP);
        ElementFeedback::Sound("hit-01", 1.0f);
    }
    blobModel->SetActive(false);
    maceModel->SetActive(false);
}

bool GateElement::Grows() const
{
    return blobModel && blobModel->ActiveSelf();
}

void GateElement::SetMaterial(MaterialPtr mat)
{
    if (render) render->SetSharedMaterial(std::move(mat));
}
