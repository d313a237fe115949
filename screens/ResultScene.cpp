#include "screens/ResultScene.h"

#include "core/EventManager.h"
#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "screens/IRunHost.h"
#include "screens/SceneMaster.h"
#include "services/Ads.h"
#include "services/SoundManager.h"

#include <algorithm>

using namespace sq;

SQ_REGISTER_COMPONENT(ResultScene)

void ResultScene::Fields(FieldVisitor& v)
{
    v.Field("gemText", gemText);
    v.Field("globalGemText", globalGemText);
    v.Field("winGroup", winGroup);
    v.Field("loseGroup", loseGroup);
    v.Field("gemButton", gemButton);
    v.Field("replayButton", replayButton);
}

void ResultScene::Awake()
{
    Ref<ResultScene> self(this);
    if (gemButton)
        gemButton->onClick.AddListener(
            [self]
            {
                if (self) self->OnCloseClicked();
            });
    if (replayButton)
        replayButton->onClick.AddListener(
            [self]
            {
                if (self) self->OnReplayClicked();
            });
}

void ResultScene::OnEnable()
{
    if (EventManager* bus = EventManager::Instance())
        bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(this, &ResultScene::OnCoinChange));
    ShowBalance();
    IRunHost* run = IRunHost::Current();
    bool finished = run ? run->RunWon() : true;
    if (gemText) gemText->text = run ? std::to_string(run->GemsEarned()) : "150";
    if (winGroup) winGroup->SetActive(finished);
    if (loseGroup) loseGroup->SetActive(!finished);
    // Every result brings the next skin one sixth nearer; six results from 0 reach exactly 1.
    if (Profile* p = Profile::Instance())
    {
        p->SetSkinProgress(p->SkinProgress() + 1.0f / 6.0f);
        p->SetSkinProgress(std::min(p->SkinProgress(), 1.0f));
    }
    if (SoundManager* s = SoundManager::Instance()) s->PlaySFX("DM-CGS-15", 1.0f);
}

void ResultScene::OnDisable()
{
    if (!EventManager::ShuttingDown())
        if (EventManager* bus = EventManager::Instance())
            bus->RemoveEvent(GameEvent::OnCoinChange, OnEvent::Bind(this, &ResultScene::OnCoinChange));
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

void ResultScene::OnCloseClicked()
{
    if (gemButton) gemButton->interactable = false;
    StartRoutine(IECollect());
}

Routine ResultScene::IECollect()
{
    co_await WaitRealSeconds{0.5f};
    if (Ads* ads = Ads::Instance()) ads->ShowInterstitial("none");
    Profile* p = Profile::Instance();
    if (p && IRunHost::Current()) p->SetCoins(SaturatingAdd(p->Coins(), IRunHost::Current()->GemsEarned()));
    Close();
}

void ResultScene::OnReplayClicked()
{
    if (gemButton) gemButton->interactable = false;
    if (replayButton) replayButton->interactable = false;
    if (Ads* ads = Ads::Instance()) ads->ShowInterstitial("none");
    Profile* p = Profile::Instance();
    if (p && IRunHost::Current()) p->SetCoins(SaturatingAdd(p->Coins(), IRunHost::Current()->GemsEarned()));
    if (SceneMaster* sm = SceneMaster::Instance())
    {
        sm->ReloadScene(SceneID::Gameplay);
        sm->CloseScene(SceneID::Result);
    }
}

void ResultScene::Close()
{
    SceneMaster* sm = SceneMaster::Instance();
    Profile* p = Profile::Instance();
    ShopManager* shop = ShopManager::Instance();
    if (!sm || !p) return;
    if (p->SkinProgress() >= 1.0f && shop && !shop->IsFullSkin())
        sm->OpenScene(SceneID::RewardSkin);
    else if (p->KeyAmount() < 3)
        sm->ReloadScene(SceneID::Gameplay);
    else
        sm->OpenScene(SceneID::ChestRoom);
    sm->CloseScene(SceneID::Result);
}
