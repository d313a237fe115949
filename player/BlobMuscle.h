#pragma once
// One body part of the blob: its trigger volume touches track elements and hands the contact to
// them. Parts come off (shrinking to nothing, then the visual hides) and come back.

#include "level/IPlayerCollider.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "player/BlobType.h"

class Blob;
class BlobRenderer;

class BlobMuscle : public sq::ComponentT<BlobMuscle>, public IPlayerCollider
{
public:
    static constexpr const char* TYPE = "BlobMuscle";
    static constexpr float SCALE_SECONDS = 0.35f;

    BlobType type = BlobType::Head;
    bool alive = true;
    sq::Ref<BlobRenderer> blobRenderer; // set by the blob at Init
    sq::Ref<::Blob> blob;               // set by the blob at Init
    sq::Tween scaleTween;

    BlobMuscle() = default;
    // A copy is a fresh, attached part: its visual, blob and tween are found or made for it.
    BlobMuscle(const BlobMuscle& o) : ComponentT(o), type(o.type) {}

    void Fields(sq::FieldVisitor& v) override;
    void OnTriggerEnter(sq::TriggerVolume& other) override;
    // Stops the shrink, whose callback reaches this part.
    void OnDestroy() override;

    ::Blob* GetBlob() const { return blob.Get(); }
    void Init(::Blob* owner);

    // Detaches the part: shrinks it to nothing, then hides its visual.
    void Disconnect();
    // Attaches the part: shows its visual and grows it back to full size.
    void Connect();
};
