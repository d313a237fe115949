#include "player/BlobMuscle.h"

#include "level/Element.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "player/Blob.h"
#include "player/BlobRenderer.h"
#include "player/IPlayerHost.h"

using namespace sq;

SQ_REGISTER_COMPONENT(BlobMuscle)

void BlobMuscle::Fields(FieldVisitor& v)
{
    // "type" already names the component in a template entry.
    v.Field("blobType", type);
}

void BlobMuscle::Init(::Blob* owner)
{
    blob = owner;
}

void BlobMuscle::Disconnect()
{
    alive = false;
    scaleTween.Kill();
    // A plain pointer fits the callback's own storage, so a hit allocates nothing for it. The
    // tween dies with the part's object, and OnDestroy kills it if the part goes alone.
    scaleTween = Tweens::Scale(transform(), 0.0f, SCALE_SECONDS)
                     .OnComplete(
                         [this]
                         {
                             if (blobRenderer) blobRenderer->Hide();
                         });
}

void BlobMuscle::OnDestroy()
{
    scaleTween.Kill();
}

void BlobMuscle::Connect()
{
    alive = true;
    scaleTween.Kill();
    if (blobRenderer) blobRenderer->Show();
    scaleTween = Tweens::Scale(transform(), 1.0f, SCALE_SECONDS);
}

void BlobMuscle::OnTriggerEnter(TriggerVolume& other)
{
    IPlayerHost* host = IPlayerHost::Current();
    if (!host || !host->IsPlaying() || !alive) return;
    Element::DeliverContact(*this, *other.Object(), BlobTypeName(type));
}
