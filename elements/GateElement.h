#pragma once
// A gate that is, at random for each run, a growth gate (shows a blob) or a shrinking gate (shows
// a mace). The first part through it decides; then it switches its volume off and hides both looks.

#include "level/Element.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/render/Renderers.h"

class GateElement : public sq::ComponentT<GateElement, Element>
{
public:
    static constexpr const char* TYPE = "GateElement";
    static constexpr float SIZE_STEP = 0.2f;
    sq::Ref<sq::SceneObject> blobModel;
    sq::Ref<sq::SceneObject> maceModel;
    sq::Ref<sq::MeshRenderer> render;
    sq::Ref<sq::TriggerVolume> hitCollider; // found at Init

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;
    void SetMaterial(sq::MaterialPtr mat);
    // A growth gate: its blob is shown.
    bool Grows() const;
};
