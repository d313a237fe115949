/*
 * Builds the shop's list from the skin catalogue and keeps its scroll position settled on whole
 * pages. OnEnable makes the preview models, binds item views to them and works out interval, the
 * distance between pages. Clicks then lead to UnlockRandom, GetCoin or a view's OnSelect, while
 * Update runs Snap every frame. GlideToPage only stores a target in m_glideTarget; Snap moves the
 * list towards it and clears it on arrival, which is what IEReveal waits for. Refresh instead
 * jumps straight to the worn skin's page.
 */
#include "screens/ShopScene.h"

#include "core/EventManager.h"
#include "core/GameConstanst.h"
#include "platform/app/Application.h"
#include "platform/core/Random.h"
#include "platform/input/InputState.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/ui/UIAnim.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIModel.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "screens/SceneMaster.h"
#include "screens/ScreenEvents.h"
#include "screens/ShopItemView.h"
#include "services/AdEmpty.h"
#include "services/Ads.h"
#include "services/Utils.h"

#include <algorithm>
#include <cmath>

using namespace sq;

SQ_REGISTER_COMPONENT(ShopScene)

void ShopScene::Fields(FieldVisitor& v)
{
    v.Field("rewardCoinAmount", rewardCoinAmount);
    v.Field("unlockButton", unlockButton);
    v.Field("getCoinButton", getCoinButton);
    v.Field("closeButton", closeButton);
    v.Field("priceText", priceText);
    v.Field("gemText", gemText);
    v.Field("previewTransform", previewTransform);
    v.Field("scroll", scroll);
    v.Field("dotGroup", dotGroup);
    v.Field("navLeft", navLeft);
    v.Field("navRight", navRight);
    v.Field("snapVelocity", snapVelocity);
    v.Field("snapForce", snapForce);
}

void ShopScene::Awake()
{
    if (UIButton* b = unlockButton.Get()) b->onClick.AddListener([this] { UnlockRandom(); });
    if (UIButton* b = getCoinButton.Get()) b->onClick.AddListener([this] { GetCoin(); });
    if (UIButton* b = closeButton.Get()) b->onClick.AddListener([this] { Close(); });
}

void ShopScene::OnEnable()
{
    ShopManager* shop = ShopManager::Instance();
    itemViews.clear();
    Object()->GetComponentsInChildren(itemViews, true);
    playerSkins = shop ? shop->Data().skinList : std::vector<std::string>{};
    if (itemViews.size() < playerSkins.size())
        Log::Warning("Shop: " + std::to_string(itemViews.size()) + " item views for " +
                     std::to_string(playerSkins.size()) + " skins; only the first skins are shown");

    // One preview model per skin with a template, named after it, in catalogue order.
    previewModels.clear();
    if (SceneObject* preview = previewTransform.Get())
    {
        // The loop walks a copy of the child list, so destroying children cannot disturb it.
        for (Transform* child : std::vector<Transform*>(preview->transform.Children()))
            world().Destroy(child->Owner());
        // No more models than views: 12 skins and 9 views build from the first 9 skins.
        const size_t n = std::min(playerSkins.size(), itemViews.size());
        for (size_t i = 0; i < n && shop; ++i)
            if (const Template* model = shop->GetSkinModel(playerSkins[i]))
            {
                SceneObject* copy = model->Instantiate(world(), &preview->transform);
                copy->name = playerSkins[i];
                copy->SetActive(false);
                previewModels[playerSkins[i]] = Ref<SceneObject>(copy);
            }
        vastrel::Utils::SetLayerRecursively(preview, GameConstanst::UILayer);
    }

    // Views bind to the previews in child order, so a skin without a template gives its view to
    // the next one; views left over show nothing.
    std::vector<std::string> bound;
    // Children destroyed above can still be in the list, so they are filtered out.
    if (SceneObject* preview = previewTransform.Get())
        for (Transform* child : preview->transform.Children())
            if (!child->Owner()->Destroyed()) bound.push_back(child->Owner()->name);
    std::string current = shop ? shop->CurrentSkin() : std::string();
    for (size_t i = 0; i < itemViews.size(); ++i)
    {
        ShopItemView* view = itemViews[i];
        // With skins A, B and C and no template for B, bound is A, C: the first view takes A, the
        // second C, and the third is switched off.
        bool used = i < bound.size();
        view->Object()->SetActive(used);
        if (!used) continue;
        view->Init(bound[i]);
        view->OnSelect = [this](const std::string& id) { OnItemSelected(id); };
        if (view->Id() == current) ShowPreview(current);
    }
    if (UIText* price = priceText.Get()) price->text = std::to_string(ShopManager::UNLOCK_RANDOM_PRICE);

    // The pages are the list content's children.
    pageCount = 1;
    if (UIScrollView* list = scroll.Get(); list && list->content)
        pageCount = static_cast<int>(list->content->Object()->transform.Children().size());
    // Scroll positions run from 0 to 1, so five pages lie 0.25 apart and page 3 is at 0.75. A
    // single page would divide by zero; interval is then a plain 1, and CanSnap keeps paging off.
    if (pageCount < 2)
    {
        Log::Error("Shop: the list has " + std::to_string(pageCount) + " page(s); it needs two to snap");
        interval = 1.0f;
    }
    else
        interval = 1.0f / static_cast<float>(pageCount - 1);
    // A glide left from the last showing would pull the list off the worn skin's page.
    m_glideTarget = -1;
    Refresh();
    ListenWhileShown(this, GameEvent::OnCoinChange, &ShopScene::OnCoinChange);
    AdEmpty::ADShowNative_Static();
}

void ShopScene::OnDisable()
{
    StopListening(this, GameEvent::OnCoinChange, &ShopScene::OnCoinChange);
}

void ShopScene::OnCoinChange(GameEvent, Component*, const std::any&)
{
    Refresh();
}

int ShopScene::PageOf(const ShopItemView& view) const
{
    UIScrollView* list = scroll.Get();
    if (!list || !list->content) return -1;
    const auto& pages = list->content->Object()->transform.Children();
    // Climbs from the view through its parents until one of them is a page: a view inside a row
    // inside the third page gives 2.
    for (const Transform* t = &view.Object()->transform; t; t = t->Parent())
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == t) return static_cast<int>(i);
    return -1;
}

void ShopScene::Refresh()
{
    Profile* profile = Profile::Instance();
    int coins = profile ? profile->Coins() : 0;
    if (UIButton* b = unlockButton.Get()) b->interactable = coins >= ShopManager::UNLOCK_RANDOM_PRICE;
    if (UIText* t = gemText.Get()) t->text = std::to_string(coins);
    for (ShopItemView* view : itemViews)
        if (view->Object()->ActiveSelf()) view->Refresh();
    // The worn skin's page: the whole page it lies on, not the nearer end of the list.
    UIScrollView* list = scroll.Get();
    if (!list || !CanSnap()) return;
    for (ShopItemView* view : itemViews)
        if (view->Object()->ActiveSelf() && view->IsSelected())
        {
            int page = PageOf(*view);
            if (page < 0) return;
            list->StopMovement();
            list->SetHorizontalNormalizedPosition(std::clamp(page * interval, 0.0f, 1.0f));
            m_page = page;
            return;
        }
}

void ShopScene::ShowPreview(const std::string& id)
{
    for (auto& [skin, model] : previewModels)
        if (SceneObject* m = model.Get()) m->SetActive(skin == id);
}

void ShopScene::OnItemSelected(const std::string& id)
{
    // The views are refreshed one by one and not through Refresh, which would also move the list.
    for (ShopItemView* view : itemViews)
        if (view->Object()->ActiveSelf()) view->Refresh();
    ShopManager* shop = ShopManager::Instance();
    for (ShopItemView* view : itemViews)
        if (shop && view->Object()->ActiveSelf() && view->Id() == shop->CurrentSkin()) ShowPreview(id);
}

void ShopScene::UnlockRandom()
{
    Profile* profile = Profile::Instance();
    ShopManager* shop = ShopManager::Instance();
    if (!profile || !shop || profile->Coins() < ShopManager::UNLOCK_RANDOM_PRICE) return;
    std::vector<std::string> locked;
    for (const std::string& id : shop->Data().skinList)
        if (!shop->Owned(id)) locked.push_back(id);
    if (locked.empty()) return;
    const std::string picked = locked[static_cast<size_t>(Random::Range(0, static_cast<int>(locked.size())))];
    UIScrollView* list = scroll.Get();
    // Read before Refresh moves the list, so the glide can start from what the player was looking
    // at.
    const float before = list ? list->HorizontalNormalizedPosition() : 0.0f;
    ShopItemView* revealed = nullptr;
    for (ShopItemView* view : itemViews)
        if (view->Object()->ActiveSelf() && view->Id() == picked)
        {
            // Gems are taken only once a view showing the picked skin is found, so a pick without
            // one costs nothing.
            PayGems("Shop", "unlock", -ShopManager::UNLOCK_RANDOM_PRICE);
            view->Unlock();
            revealed = view;
        }
    Refresh();
    if (!revealed) return;
    // Refresh jumped to the new skin's page; the player sees the list travel there instead.
    if (list && CanSnap())
    {
        list->SetHorizontalNormalizedPosition(before);
        GlideToPage(PageOf(*revealed));
    }
    StartRoutine(IEReveal(revealed));
}

Routine ShopScene::IEReveal(ShopItemView* view)
{
    Ref<SceneObject> item(view->Object());
    // Snap pauses while the pointer is held, so the wait ends after one second even if the glide
    // has not. With no glide the pop starts at once.
    for (float waited = 0.0f; m_glideTarget >= 0 && waited < 1.0f; waited += world().time.unscaledDeltaTime)
        co_await WaitFrame{};
    if (SceneObject* o = item.Get()) UIAnim::PopIn(*o, REVEAL_POP_SECONDS);
}

void ShopScene::GetCoin()
{
    Ads* ads = Ads::Instance();
    if (!ads) return;
    // The handler copies the amount and leaves this component alone, because the shop may be
    // closed before the video reports back.
    const int amount = rewardCoinAmount;
    ads->ShowRewardedAd(
        [amount](bool rewarded)
        {
            if (rewarded) PayGems("Shop", "video", amount);
        },
        REWARD_PLACEMENT);
}

void ShopScene::Close()
{
    if (SceneMaster* sm = SceneMaster::Instance())
    {
        sm->ReloadScene(SceneID::Gameplay);
        sm->CloseScene(SceneID::Shop);
    }
}

void ShopScene::GlideToPage(int page)
{
    if (!CanSnap()) return;
    // A page past either end becomes the end page, so turning on from the last page stays there.
    m_glideTarget = std::clamp(page, 0, pageCount - 1);
}

void ShopScene::Update()
{
    const InputState* input = Application::Input();
    if (input && CanSnap())
    {
        int step = 0;
        if (input->KeyPressed(Key::Right)) ++step;
        if (input->KeyPressed(Key::Left)) --step;
        // A wheel turned away (up) or to the right moves on, as a page turn.
        float wheel = input->WheelSteps().y != 0.0f ? -input->WheelSteps().y : input->WheelSteps().x;
        if (wheel > 0.0f) ++step;
        if (wheel < 0.0f) --step;
        // Steps count from the target of a running glide, so two quick presses on page 1 go to 2
        // and then 3, not to 2 twice.
        if (step != 0) GlideToPage((m_glideTarget >= 0 ? m_glideTarget : m_page) + step);
    }
    Snap(world().time.unscaledDeltaTime);
}

void ShopScene::Snap(float seconds)
{
    UIScrollView* list = scroll.Get();
    if (!list || !CanSnap()) return;
    const InputState* input = Application::Input();
    // A held list is left to the pointer; a glide target stays set and resumes on release.
    if (input && input->PointerHeld()) return;
    float speed = std::sqrt(list->velocity.x * list->velocity.x + list->velocity.y * list->velocity.y);
    // A fast fling runs on until it slows to snapVelocity; a glide overrides it.
    if (speed > snapVelocity && m_glideTarget < 0) return;
    if (input && input->PointerReleased()) list->StopMovement();
    if (m_glideTarget >= 0) list->StopMovement();

    float p = list->HorizontalNormalizedPosition();
    // With no glide the nearest page wins: at 0.6 with interval 0.25, 2.4 rounds to 2 and the
    // target is 0.5.
    float target = m_glideTarget >= 0 ? m_glideTarget * interval : std::nearbyint(p / interval) * interval;
    // The share of the gap closed this frame: force 50 over 0.016 s gives 0.8, so 0.6 moves to
    // 0.52. The clamp keeps a frame longer than 0.02 s from overshooting.
    float t = std::clamp(snapForce * seconds, 0.0f, 1.0f);
    float next = p + (target - p) * t;
    // Closing a share of the gap may never quite reach the target, so a tiny rest is dropped and
    // the glide ends.
    if (std::abs(target - next) < 1e-4f)
    {
        next = target;
        m_glideTarget = -1;
    }
    list->SetHorizontalNormalizedPosition(next);

    m_page = static_cast<int>(std::nearbyint(next * static_cast<float>(pageCount - 1)));
    if (SceneObject* dots = dotGroup.Get())
    {
        const auto& children = dots->transform.Children();
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->Owner()->SetActive(static_cast<int>(i) == m_page);
    }
    // Five pages give an edge of 0.2: page 0 at 0 hides the left mark, page 1 at 0.25 shows both,
    // and page 4 at 1 hides the right.
    const float edge = 1.0f / static_cast<float>(pageCount);
    if (SceneObject* left = navLeft.Get()) left->SetActive(next > edge);
    if (SceneObject* right = navRight.Get()) right->SetActive(next < 1.0f - edge);
}
