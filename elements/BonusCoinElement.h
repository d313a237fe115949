#pragma once
// A bonus balloon of the bonus finish. Passing through its centre collects it: one more step of
// the finish multiplier and BONUS_GEM_VALUE gems. Touching it away from the centre starts the
// landing, and the finish stage shows the multiplier reached so far.

#include "level/Element.h"
#include "platform/render/Renderers.h"
#include "platform/scene/PerWorld.h"

class BonusCoinElement : public sq::ComponentT<BonusCoinElement, Element>
{
public:
    static constexpr const char* TYPE = "BonusCoinElement";
    // The finish multiplier; the controller resets it at the start of every run.
    static inline const sq::PerWorld<int> XCount{1};
    static constexpr int BONUS_GEM_VALUE = 10;

    sq::Ref<sq::SceneObject> model;          // the reward model
    sq::Ref<sq::ParticleEmitter> earnCoinFx; // the burst; its position is the balloon's centre
    sq::Ref<sq::Text3D> textMesh;            // the label
    sq::Ref<sq::MeshRenderer> balloonRender; // the balloon, two materials
    sq::Ref<sq::MeshRenderer> textRender;    // the label's backing
    float radius = 1.5f;                     // how close to the centre the blob must pass

    void Fields(sq::FieldVisitor& v) override;
    void Init() override;
    void OnHit(IPlayerCollider& collider) override;
    void ManualValidate() override { Init(); }
    void CheckAuthored(std::vector<AuthoredProblem>& out) const override;

    // The balloon and burst take mainColor, the label white; secondColor is not used.
    void SetColor(const sq::Color& mainColor, const sq::Color& secondColor);
    void SetAlpha(float alpha);
    void SetText(const std::string& text);
    // The balloon's centre in the world.
    sq::Vector3 Centre() const;
};
