#pragma once
// The visual of one body part, part of the skin model. It follows the scale of the body part of
// its type, so a part that is knocked off visibly shrinks away before it is hidden.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "player/BlobType.h"

class BlobMuscle;

class BlobRenderer : public sq::ComponentT<BlobRenderer>
{
public:
    static constexpr const char* TYPE = "BlobRenderer";

    BlobType type = BlobType::Head;

    BlobRenderer() { UseLateUpdate(); }
    // A copy follows nothing until its own blob binds it.
    BlobRenderer(const BlobRenderer& o) : ComponentT(o), type(o.type) {}

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    // Applies the followed part's scale after the frame's tweens have run.
    void LateUpdate() override;

    void Hide();
    void Show();
    // Set by the blob at Init: the part whose scale this visual mirrors.
    void Follow(BlobMuscle* muscle);

private:
    sq::Ref<BlobMuscle> m_muscle;
    sq::Vector3 m_baseScale{1.0f};
};
