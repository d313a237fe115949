/*
 * Offers the skin being earned as a model on a stand, to be claimed for a rewarded advert or
 * skipped. OnEnable picks the skin and builds its model, and the claim later unlocks that same
 * stored name. Claim and skip both pass through BeginLeaving, which admits only one of them, and
 * end in Close. Close starts the next run and the next skin progress.
 */
#include "screens/RewardSkin.h"

#include "core/GameConstanst.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "screens/SceneMaster.h"
#include "screens/ScreenEvents.h"
#include "screens/ScreenFx.h"
#include "services/Ads.h"
#include "services/Utils.h"

using namespace sq;

SQ_REGISTER_COMPONENT(RewardSkin)

void RewardSkin::Fields(FieldVisitor& v)
{
    v.Field("globalGemText", globalGemText);
    v.Field("skinWraper", skinWraper);
    v.Field("claimButton", claimButton);
    v.Field("skipButton", skipButton);
    v.Field("sparkle", sparkle);
}

void RewardSkin::Awake()
{
    // The skip control is the way out; without it or the stand the screen would strand the player.
    if (!SceneMaster::RequireWidgets(SceneID::RewardSkin, {{"skipButton", bool(skipButton)},
                                                           {"skinWraper", bool(skinWraper)},
                                                           {"claimButton", bool(claimButton)}}))
        return;
    Ref<RewardSkin> self(this);
    claimButton->onClick.AddListener(
        [self]
        {
            if (self) self->OnClaimClick();
        });
    skipButton->onClick.AddListener(
        [self]
        {
            if (self) self->OnSkipClick();
        });
}

void RewardSkin::OnEnable()
{
    ListenWhileShown(this, GameEvent::OnCoinChange, &RewardSkin::OnCoinChange);
    // Called directly to write the first balance; the arguments are ignored, so empty ones will
    // do.
    OnCoinChange(GameEvent::OnCoinChange, nullptr, {});
    ShopManager* shop = ShopManager::Instance();
    Profile* p = Profile::Instance();
    // Kept for the claim, which must unlock the skin that was shown. It is empty without a shop or
    // a profile, and OnClaimClick then refuses.
    skinInProgress = shop && p ? shop->SkinInProgress(p->UnlockSkinIndex()) : std::string();
    const Template* model = shop ? shop->GetSkinModel(skinInProgress) : nullptr;
    // The screen can be enabled more than once; the old copy goes first so that the stand never
    // holds two models.
    if (m_model) world().Destroy(m_model.Get());
    m_model.Reset();
    if (model && skinWraper)
    {
        m_model = model->Instantiate(world(), &skinWraper->transform);
        vastrel::Utils::SetLayerRecursively(m_model.Get(), GameConstanst::UILayer);
    }
    // Nothing to give: only the way on is offered.
    if (claimButton) claimButton->Object()->SetActive(m_model.Get() != nullptr);
}

void RewardSkin::OnDisable()
{
    StopListening(this, GameEvent::OnCoinChange, &RewardSkin::OnCoinChange);
}

void RewardSkin::OnCoinChange(GameEvent, Component*, const std::any&)
{
    Profile* p = Profile::Instance();
    if (globalGemText && p) globalGemText->text = std::to_string(p->Coins());
}

void RewardSkin::OnClaimClick()
{
    if (m_leaving || skinInProgress.empty()) return;
    Ads* ads = Ads::Instance();
    if (!ads) return;
    Ref<RewardSkin> self(this);
    // A failed or unanswered advert leaves the screen as it is: try again or skip.
    ads->ShowRewardedAd(
        [self](bool rewarded)
        {
            // Skip stays usable while the advert is pending, so a reward that arrives after a skip
            // is ignored here.
            if (rewarded && self && !self->m_leaving) self->OnClaimRewarded();
        },
        "");
}

void RewardSkin::OnClaimRewarded()
{
    BeginLeaving();
    // Unlocks before the celebration, so the skin is already the player's if the screen goes away
    // during the delay.
    if (ShopManager* shop = ShopManager::Instance()) shop->Unlock(skinInProgress, true);
    if (m_model) ScreenFx::PopIn(*m_model, 0.0f, 1.0f);
    if (sparkle) ScreenFx::Sparkle(*sparkle);
    Ref<RewardSkin> self(this);
    // Leaves 1.2 seconds for the pop-in and the sparkle. Both buttons are locked meanwhile, so
    // Close cannot also be reached through a skip.
    Tweens::DelayedCall(
        Object(), CLAIM_SHOW_SECONDS,
        [self]
        {
            if (self) self->Close();
        },
        true);
}

// Unlocks nothing. It locks the screen before the interstitial, so a second click cannot show
// another one or close twice.
void RewardSkin::OnSkipClick()
{
    if (m_leaving) return;
    BeginLeaving();
    if (Ads* ads = Ads::Instance()) ads->ShowInterstitial("none");
    Close();
}

void RewardSkin::BeginLeaving()
{
    m_leaving = true;
    for (UIButton* b : {claimButton.Get(), skipButton.Get()})
        if (b) b->interactable = false;
}

void RewardSkin::Close()
{
    if (SceneMaster* sm = SceneMaster::Instance())
    {
        sm->ReloadScene(SceneID::Gameplay);
        sm->CloseScene(SceneID::RewardSkin);
    }
    // Runs for claim and skip alike, and even without a scene master. m_leaving lets only one of
    // the two ways get here, so one visit starts one new progress.
    if (Profile* p = Profile::Instance()) p->CreateNewSkinProgress();
}
