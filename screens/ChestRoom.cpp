/*
 * Runs a visit to the chest room, where each chest costs a key and pays gems or the best prize.
 * OnEnable draws that prize and the turn at which it comes; OpenChest compares the turn with
 * openCount, so the order of opening decides, not the chest tapped. Key and chest counts then
 * drive the buttons through RefreshButtons, and m_leaving stops further play once Close has begun.
 */
#include "screens/ChestRoom.h"

#include "core/GameConstanst.h"
#include "platform/core/Random.h"
#include "platform/math/Math.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "screens/SceneMaster.h"
#include "screens/ScreenEvents.h"
#include "services/Ads.h"
#include "services/Utils.h"

using namespace sq;

SQ_REGISTER_COMPONENT(ChestRoom)

void ChestRoom::Fields(FieldVisitor& v)
{
    v.Field("chestWraper", chestWraper);
    v.Field("bestPrizeWraper", bestPrizeWraper);
    v.Field("gemsModel", gemsModel);
    v.Field("bestPrizeText", bestPrizeText);
    v.Field("keys", keys);
    v.Field("get3KeyButton", get3KeyButton);
    v.Field("closeButton", closeButton);
    v.Field("gemText", gemText);
    v.Field("guideText", guideText);
}

void ChestRoom::Awake()
{
    // The listeners below are attached without null checks, so a room lacking one of these widgets
    // stops here.
    if (!SceneMaster::RequireWidgets(SceneID::ChestRoom, {{"chestWraper", bool(chestWraper)},
                                                          {"closeButton", bool(closeButton)},
                                                          {"get3KeyButton", bool(get3KeyButton)}}))
        return;
    Ref<ChestRoom> self(this);
    get3KeyButton->onClick.AddListener(
        [self]
        {
            if (self) self->Get3Key();
        });
    closeButton->onClick.AddListener(
        [self]
        {
            if (self) self->Close();
        });
}

void ChestRoom::Start()
{
    // The chests are all awake by the room's first frame.
    if (!chestWraper) return;
    chests.clear();
    for (ChestItemView* chest : chestWraper->GetComponentsInChildren<ChestItemView>())
    {
        chests.emplace_back(chest);
        UIButton* button = chest->Object()->GetComponent<UIButton>();
        // A chest without a button stays in the list but cannot be tapped.
        if (!button) continue;
        Ref<ChestRoom> self(this);
        Ref<ChestItemView> c(chest);
        button->onClick.AddListener(
            [self, c]
            {
                if (self && c) self->OpenChest(c.Get());
            });
    }
}

void ChestRoom::OnEnable()
{
    ListenWhileShown(this, GameEvent::OnCoinChange, &ChestRoom::OnCoinChange);
    // The event reports only changes, so the first amount is filled in by hand.
    OnCoinChange(GameEvent::OnCoinChange, nullptr, {});
    Profile* p = Profile::Instance();
    // Replaces the held amount instead of adding to it.
    if (p) p->SetKeyAmount(KEYS_PER_VISIT);
    openCount = 0;
    // Compared with the count before it goes up: a draw of 4 makes the fifth chest opened the best
    // one.
    bestPrizeIndex = Random::RangeInclusive(4, 9);
    ShopManager* shop = ShopManager::Instance();
    // With no shop the name stays empty, and the best prize becomes gems.
    rewardSkin = shop ? shop->RandomRewardSkin() : std::string();
    const Template* model = shop ? shop->GetSkinModel(rewardSkin) : nullptr;
    for (Ref<SceneObject>* old : {&itemPreview, &itemPreviewMini})
    {
        // Models from an earlier showing go first, or each showing would add another pair.
        if (*old) world().Destroy(old->Get());
        old->Reset();
    }
    if (!rewardSkin.empty() && model && bestPrizeWraper)
    {
        // Two copies are needed: this one moves into the winning chest, the other stays on display
        // as the best prize.
        itemPreviewMini = model->Instantiate(world(), &transform());
        itemPreview = model->Instantiate(world(), &bestPrizeWraper->transform);
        vastrel::Utils::SetLayerRecursively(itemPreviewMini.Get(), GameConstanst::UILayer);
        vastrel::Utils::SetLayerRecursively(itemPreview.Get(), GameConstanst::UILayer);
        // Kept out of sight until the best-prize chest opens.
        itemPreviewMini->SetActive(false);
        // The 10 gems are paid only if the skin cannot be unlocked when the chest opens.
        bestPrize = ChestItemView::ChestItemData(10, rewardSkin, itemPreviewMini.Get());
        if (gemsModel) gemsModel->SetActive(false);
        if (bestPrizeText) bestPrizeText->Object()->SetActive(false);
    }
    else
    {
        // Gives 500 to 1000 in steps of 100; a draw of 7 makes 700.
        bestPrize = ChestItemView::ChestItemData(100 * Random::RangeInclusive(5, 10), "", nullptr);
        if (gemsModel) gemsModel->SetActive(true);
        if (bestPrizeText)
        {
            bestPrizeText->Object()->SetActive(true);
            bestPrizeText->text = std::to_string(bestPrize.gem);
        }
    }
    RefreshButtons();
}

void ChestRoom::OnDisable()
{
    StopListening(this, GameEvent::OnCoinChange, &ChestRoom::OnCoinChange);
}

void ChestRoom::OnCoinChange(GameEvent, Component*, const std::any&)
{
    Profile* p = Profile::Instance();
    if (gemText && p) gemText->text = std::to_string(p->Coins());
}

void ChestRoom::OpenChest(ChestItemView* chest)
{
    Profile* p = Profile::Instance();
    // An opened chest shows its prize and takes no more keys.
    if (!chest || !p || m_leaving || chest->Opened()) return;
    if (p->KeyAmount() <= 0)
    {
        vastrel::Utils::Toast(NEED_MORE_KEY);
        return;
    }
    // The key is spent before the prize is worked out, and the guard above keeps the amount from
    // going below zero.
    p->SetKeyAmount(p->KeyAmount() - 1);
    RecolourKeys();
    const bool special = openCount == bestPrizeIndex;
    // An ordinary chest pays 50 to 250 gems; a draw of 3 makes 150.
    const ChestItemView::ChestItemData prize =
        special ? bestPrize : ChestItemView::ChestItemData(50 * Random::RangeInclusive(1, 5), "", nullptr);
    // The copy was hidden in OnEnable and has to be active to be seen when its group pops in.
    if (special && prize.itemPreview) prize.itemPreview->SetActive(true);
    // Open picks the group from the data set here, so the order matters.
    chest->SetData(prize, special);
    chest->Open();
    ShopManager* shop = ShopManager::Instance();
    if (!prize.itemId.empty() && prize.itemPreview && shop)
        shop->Unlock(prize.itemId, true);
    else
        PayGems("ChestRoom", special ? "best" : "chest", prize.gem);
    // Raised after the comparison with bestPrizeIndex and before the refresh, which needs the new
    // count.
    ++openCount;
    RefreshButtons();
}

void ChestRoom::RecolourKeys()
{
    Profile* p = Profile::Instance();
    const int k = p ? p->KeyAmount() : 0;
    // With 2 keys the first two icons turn white and the rest faint black; keys beyond the number
    // of icons have nothing to light.
    for (size_t i = 0; i < keys.size(); ++i)
        if (UIPicture* key = keys[i].Get())
            key->color =
                static_cast<int>(i) < k ? Color{1.0f, 1.0f, 1.0f, 1.0f} : Color{0.0f, 0.0f, 0.0f, 0.2f};
}

void ChestRoom::RefreshButtons()
{
    Profile* p = Profile::Instance();
    const int k = p ? p->KeyAmount() : 0;
    // More keys are offered only when none are left and fewer than nine chests are open. Three
    // chests opened with no keys left shows both buttons; one opened with two keys left shows
    // neither, and the guide text takes their place.
    const bool get3 = k <= 0 && openCount < 9;
    const bool close = openCount > 2;
    if (get3KeyButton) get3KeyButton->Object()->SetActive(get3);
    if (closeButton) closeButton->Object()->SetActive(close);
    if (guideText) guideText->SetActive(!close && !get3);
}

void ChestRoom::Get3Key()
{
    if (m_leaving) return;
    Ads* ads = Ads::Instance();
    if (!ads) return;
    Ref<ChestRoom> self(this);
    ads->ShowRewardedAd(
        [self](bool rewarded)
        {
            // The answer can come after the room has gone or begun to close, and then no keys are
            // added.
            if (!rewarded || !self || self->m_leaving) return;
            // Added to what is held now, with the sum stopping at the type's limit instead of
            // wrapping.
            if (Profile* p = Profile::Instance())
                p->SetKeyAmount(sq::SaturatingAdd(p->KeyAmount(), KEYS_PER_VISIT));
            self->RecolourKeys();
            self->RefreshButtons();
        },
        "");
}

void ChestRoom::Close()
{
    if (m_leaving) return;
    // Set before anything else, so a second tap, a chest or a late advert reward finds the room
    // already closing.
    m_leaving = true;
    if (closeButton) closeButton->interactable = false;
    if (get3KeyButton) get3KeyButton->interactable = false;
    if (SceneMaster* sm = SceneMaster::Instance())
    {
        // The loading screen is asked for before the reload and the closing of this room.
        sm->ShowLoading(3.0f, false);
        sm->ReloadScene(SceneID::Gameplay);
        sm->CloseScene(SceneID::ChestRoom);
    }
    if (Ads* ads = Ads::Instance()) ads->ShowInterstitial("none");
}
