#pragma once
// The shop: the skin catalogue as a horizontally paged list of item views, the worn skin's model
// turning above it, a random unlock for 1500 gems, 500 gems for a rewarded video, and close, which
// starts a new run in the worn skin. The list snaps to a page once the finger lets go and the list
// has slowed down; the wheel and the arrow keys page too. The dots show the page, the two marks
// whether there is more to the left and to the right.
//
// After an unlock the list glides to the new skin's page and the skin pops. Whenever the list is
// refreshed it shows the page of the worn skin.

#include "core/GameEvent.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"

#include <any>
#include <map>
#include <string>
#include <vector>

namespace sq
{
class UIButton;
class UIText;
class UIScrollView;
} // namespace sq
class ShopItemView;

class ShopScene : public sq::ComponentT<ShopScene>
{
public:
    static constexpr const char* TYPE = "ShopScene";
    static constexpr const char* REWARD_PLACEMENT = "coin_in_shop";
    static constexpr float REVEAL_POP_SECONDS = 0.35f;

    int rewardCoinAmount = 500;
    sq::Ref<sq::UIButton> unlockButton;
    sq::Ref<sq::UIButton> getCoinButton;
    sq::Ref<sq::UIButton> closeButton;
    sq::Ref<sq::UIText> priceText;
    sq::Ref<sq::UIText> gemText; // the balance
    sq::Ref<sq::SceneObject> previewTransform;
    sq::Ref<sq::UIScrollView> scroll;
    sq::Ref<sq::SceneObject> dotGroup; // its children are the dots, one per page
    sq::Ref<sq::SceneObject> navLeft;
    sq::Ref<sq::SceneObject> navRight;
    float snapVelocity = 50.0f;
    float snapForce = 50.0f;

    // Filled when shown.
    std::vector<ShopItemView*> itemViews;
    std::vector<std::string> playerSkins;
    std::map<std::string, sq::Ref<sq::SceneObject>> previewModels;
    float interval = 1.0f;
    int pageCount = 1;

    ShopScene() { UseUpdate(); }
    void Fields(sq::FieldVisitor& v) override;
    // Called once: binds the three controls.
    void Awake() override;
    // Called each time the shop is shown: builds the previews and bindings afresh.
    void OnEnable() override;
    void OnDisable() override;
    // Called every frame: paging by wheel and keys, then the snapping.
    void Update() override;

    void Refresh();
    void UnlockRandom();
    void GetCoin();
    void Close();
    void ShowPreview(const std::string& id);
    // The page the snapping settles on now, from 0.
    int CurrentPage() const { return m_page; }
    // The page an item view sits on (its ancestor among the list's pages), or -1.
    int PageOf(const ShopItemView& view) const;
    // Glides the list to a page (the wheel, the arrow keys, a reveal).
    void GlideToPage(int page);

private:
    void OnItemSelected(const std::string& id);
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
    void Snap(float seconds);
    bool CanSnap() const { return pageCount >= 2; }
    sq::Routine IEReveal(ShopItemView* view);

    int m_page = 0;
    int m_glideTarget = -1; // a page the list is gliding to, or -1
};
