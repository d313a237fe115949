/*
 * Shows what a run brought in, moves the skin bar on and leads the player out by one of four ways.
 * OnEnable fills the texts and advances the stored progress; collect and replay act at once, while
 * the fivefold gems and the level skip wait for an advert's reward. The ways out share m_leaving,
 * which is set by the first one that goes through and blocks the others. Gems are paid before the
 * next scene is requested, because the amount belongs to the current run. Close then picks the
 * next screen from the skin progress and the keys.
 */
#include "screens/ResultScene.h"

#include "core/EventManager.h"
#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UIAnim.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "screens/CollectAnimation.h"
#include "screens/IRunHost.h"
#include "screens/SceneMaster.h"
#include "screens/ScreenEvents.h"
#include "screens/ScreenFx.h"
#include "services/Ads.h"
#include "services/SoundManager.h"

#include <algorithm>
#include <cmath>

using namespace sq;

SQ_REGISTER_COMPONENT(ResultScene)

namespace
{
// Asks the current run each time it is called; without a run there is nothing to pay, so it gives
// 0.
int Earned()
{
    IRunHost* run = IRunHost::Current();
    return run ? run->GemsEarned() : 0;
}

// Binds a member function to an optional button. The listener holds a Ref and tests it on each
// click, so a click after the screen is gone does nothing.
template <class F> void OnClick(const Ref<UIButton>& button, const Ref<ResultScene>& self, F handler)
{
    if (!button) return;
    button->onClick.AddListener(
        [self, handler]
        {
            if (self) (self.Get()->*handler)();
        });
}
} // namespace

void ResultScene::Fields(FieldVisitor& v)
{
    v.Field("gemText", gemText);
    v.Field("globalGemText", globalGemText);
    v.Field("xGemText", xGemText);
    v.Field("winGroup", winGroup);
    v.Field("loseGroup", loseGroup);
    v.Field("gemButton", gemButton);
    v.Field("xGemButton", xGemButton);
    v.Field("replayButton", replayButton);
    v.Field("skipButton", skipButton);
    v.Field("percentText", percentText);
    v.Field("gemFX", gemFX);
    v.Field("collectAnimation", collectAnimation);
    v.Field("fillSkin", fillSkin);
}

void ResultScene::Awake()
{
    // Without its collect control the screen would be a dead end.
    if (!SceneMaster::RequireWidgets(SceneID::Result, {{"gemButton", bool(gemButton)},
                                                       {"gemText", bool(gemText)},
                                                       {"globalGemText", bool(globalGemText)}}))
        return;
    Ref<ResultScene> self(this);
    OnClick(gemButton, self, &ResultScene::OnCloseClicked);
    OnClick(xGemButton, self, &ResultScene::OnXGemClicked);
    OnClick(replayButton, self, &ResultScene::OnReplayClicked);
    OnClick(skipButton, self, &ResultScene::OnSkipLevelClicked);
}

void ResultScene::OnEnable()
{
    ListenWhileShown(this, GameEvent::OnCoinChange, &ResultScene::OnCoinChange);
    // The listener reports only later changes, so the first balance has to be written here.
    ShowBalance();
    IRunHost* run = IRunHost::Current();
    // Without a run the screen shows itself as won, with sample amounts in the texts.
    const bool finished = run ? run->RunWon() : true;
    if (gemText) gemText->text = run ? std::to_string(run->GemsEarned()) : "150";
    if (xGemText) xGemText->text = run ? std::to_string(run->GemsEarned() * X_GEM) : "150x5";
    if (winGroup) winGroup->SetActive(finished);
    if (loseGroup) loseGroup->SetActive(!finished);
    // The collect control comes only after a moment, at one and a half times its layout size.
    if (gemButton) UIAnim::PopIn(*gemButton->Object(), 0.2f, COLLECT_DELAY_SECONDS, COLLECT_SCALE);
    ShowProgress();
    if (gemFX) gemFX->SetActive(false);
    if (SoundManager* s = SoundManager::Instance()) s->PlaySFX("DM-CGS-15", 1.0f);
}

// Changes the profile as well as the picture: each call adds another sixth, so it must run once
// per result. The new value is stored before the animation starts, and leaving early loses none of
// it.
void ResultScene::ShowProgress()
{
    Profile* p = Profile::Instance();
    ShopManager* shop = ShopManager::Instance();
    if (!p) return;
    if (shop)
    {
        const std::string skin = shop->SkinInProgress(p->UnlockSkinIndex());
        if (!skin.empty() && shop->HasSkinPreview(skin) && fillSkin)
        {
            // The filled picture and the one on its parent get the same sprite, so the fill grows
            // over the same image.
            const std::string sprite = "Skins/Preview/" + skin;
            fillSkin->sprite = sprite;
            if (Transform* parent = fillSkin->transform().Parent())
                if (UIPicture* back = parent->Owner()->GetComponent<UIPicture>()) back->sprite = sprite;
        }
    }
    // Every result brings the next skin one sixth nearer; six results from 0 reach exactly 1.
    const float start = p->SkinProgress();
    p->SetSkinProgress(p->SkinProgress() + 1.0f / 6.0f);
    // A bar that is already full stays full: 1 plus a sixth is cut back to 1, and start and end
    // are then equal.
    p->SetSkinProgress(std::min(p->SkinProgress(), 1.0f));
    const float end = p->SkinProgress();
    Ref<ResultScene> self(this);
    auto show = [self](float value)
    {
        if (!self) return;
        if (self->fillSkin) self->fillSkin->SetFillAmount(value);
        if (self->percentText) self->percentText->text = PercentText(value);
    };
    // Draws the old value at once, so the bar does not show its layout state before the tween's
    // first step.
    show(start);
    Tweens::Value(Object(), start, end, PROGRESS_SECONDS, show)
        .OnComplete(
            [self]
            {
                // The words replace the percentage only when the bar is full; at 83% the number
                // stays. The profile is looked up again because the tween ends later than this
                // call.
                Profile* profile = Profile::Instance();
                ShopManager* s = ShopManager::Instance();
                if (!self || !self->percentText || !profile || profile->SkinProgress() < 1.0f) return;
                self->percentText->text = s && s->IsFullSkin() ? "COMING SOON" : "NEW SKIN";
            });
}

std::string ResultScene::PercentText(float progress)
{
    return std::to_string(static_cast<int>(std::nearbyint(progress * 100.0f))) + "%";
}

void ResultScene::OnDisable()
{
    StopListening(this, GameEvent::OnCoinChange, &ResultScene::OnCoinChange);
}

void ResultScene::OnCoinChange(GameEvent, Component*, const std::any&)
{
    ShowBalance();
}

void ResultScene::ShowBalance()
{
    Profile* p = Profile::Instance();
    if (globalGemText && p) globalGemText->text = std::to_string(p->Coins());
}

// The flag is needed besides the disabled buttons: an advert requested earlier can still report
// its reward after another way out was taken.
void ResultScene::BeginLeaving()
{
    m_leaving = true;
    for (UIButton* b : {gemButton.Get(), xGemButton.Get(), replayButton.Get(), skipButton.Get()})
        if (b) b->interactable = false;
}

void ResultScene::OnCloseClicked()
{
    if (m_leaving) return;
    BeginLeaving();
    if (gemFX) ScreenFx::Sparkle(*gemFX);
    StartRoutine(IECollect());
}

// The half second leaves the sparkle time to be seen. Earned reads the current run, so the payment
// has to come before Close asks for another scene.
Routine ResultScene::IECollect()
{
    co_await WaitRealSeconds{0.5f};
    if (Ads* ads = Ads::Instance()) ads->ShowInterstitial("none");
    if (IRunHost::Current()) PayGems("Result", "collect", Earned());
    Close();
}

// Does not lock the screen while the advert is pending, so the player can still collect or replay.
// That is why m_leaving is tested twice: on the click, and again when the reward arrives, where a
// late one is dropped.
void ResultScene::OfferRewarded(void (ResultScene::*onReward)())
{
    if (m_leaving) return;
    Ads* ads = Ads::Instance();
    if (!ads) return;
    Ref<ResultScene> self(this);
    // An advert that fails or never answers changes nothing: the callback only runs on a reward.
    ads->ShowRewardedAd(
        [self, onReward](bool rewarded)
        {
            if (rewarded && self && !self->m_leaving) (self.Get()->*onReward)();
        },
        "");
}

void ResultScene::OnXGemClicked()
{
    OfferRewarded(&ResultScene::OnXGemRewarded);
}

void ResultScene::OnXGemRewarded()
{
    // Locks only now that the reward is certain; after a failed advert the buttons still work.
    BeginLeaving();
    const int earned = Earned() * X_GEM;
    Profile* p = Profile::Instance();
    // The balance before payment. The gems are paid in complete, so until then the count-up
    // changes only the text.
    const int from = p ? p->Coins() : 0;
    Ref<ResultScene> self(this);
    auto complete = [self, earned]
    {
        if (!self) return;
        if (IRunHost::Current()) PayGems("Result", "x5", earned);
        self->Close();
    };
    // Without the animation the payment and the way out follow at once, so the reward is not lost.
    if (!collectAnimation)
    {
        complete();
        return;
    }
    // With a balance of 200 and 150 earned, p = 0.5 shows 275. Fractions round up, and the
    // saturating sum keeps the target within int range.
    collectAnimation->Collect(
        complete,
        [self, from, earned](float p)
        {
            if (self && self->globalGemText)
                self->globalGemText->text = std::to_string(static_cast<int>(std::ceil(
                    Lerp(static_cast<float>(from), static_cast<float>(sq::SaturatingAdd(from, earned)), p))));
        },
        COLLECT_MOVE_SPEED);
}

// Pays the same single amount as collect but goes straight to the next run, even with a full bar
// or three keys; both stay in the profile for a later result.
void ResultScene::OnReplayClicked()
{
    if (m_leaving) return;
    BeginLeaving();
    if (Ads* ads = Ads::Instance()) ads->ShowInterstitial("none");
    if (IRunHost::Current()) PayGems("Result", "replay", Earned());
    if (SceneMaster* sm = SceneMaster::Instance())
    {
        sm->ReloadScene(SceneID::Gameplay);
        sm->CloseScene(SceneID::Result);
    }
}

void ResultScene::OnSkipLevelClicked()
{
    OfferRewarded(&ResultScene::OnSkipRewarded);
}

// Moves the level on by one without paying the run's gems. At the largest int the level stays
// where it is.
void ResultScene::OnSkipRewarded()
{
    BeginLeaving();
    if (Profile* p = Profile::Instance()) p->SetLevel(sq::SaturatingAdd(p->Level(), 1));
    Close();
}

void ResultScene::Close()
{
    SceneMaster* sm = SceneMaster::Instance();
    Profile* p = Profile::Instance();
    ShopManager* shop = ShopManager::Instance();
    if (!sm || !p) return;
    // A full bar comes before the keys: with progress 1 and three keys the skin screen opens, not
    // the chest room. Once all skins are owned the keys alone decide: 2 lead to the next run, 3 to
    // the chest room.
    if (p->SkinProgress() >= 1.0f && shop && !shop->IsFullSkin())
        sm->OpenScene(SceneID::RewardSkin);
    else if (p->KeyAmount() < 3)
        sm->ReloadScene(SceneID::Gameplay);
    else
        sm->OpenScene(SceneID::ChestRoom);
    // OpenScene adds a screen on top of the loaded ones, so this one has to be closed explicitly.
    sm->CloseScene(SceneID::Result);
}
