#pragma once
// The screen after a full skin progress bar: the skin being earned turns on a stand and is given
// for a rewarded advert; skipping forfeits it. Either way the next run starts and a new skin
// progress begins.

#include "core/GameEvent.h"
#include "platform/scene/Component.h"

#include <any>
#include <string>

namespace sq
{
class UIText;
class UIButton;
} // namespace sq

class RewardSkin : public sq::ComponentT<RewardSkin>
{
public:
    static constexpr const char* TYPE = "RewardSkin";
    // How long the claimed skin celebrates before the next run loads.
    static constexpr float CLAIM_SHOW_SECONDS = 1.2f;

    sq::Ref<sq::UIText> globalGemText;
    sq::Ref<sq::SceneObject> skinWraper;
    sq::Ref<sq::UIButton> claimButton;
    sq::Ref<sq::UIButton> skipButton;
    sq::Ref<sq::SceneObject> sparkle;
    std::string skinInProgress;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnClaimClick();
    void OnSkipClick();
    bool Leaving() const { return m_leaving; }
    // The model copy under skinWraper, or null.
    sq::SceneObject* Model() const { return m_model.Get(); }

private:
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
    void OnClaimRewarded();
    void BeginLeaving();
    void Close();

    sq::Ref<sq::SceneObject> m_model;
    bool m_leaving = false;
};
