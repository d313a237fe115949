/*
 * Shows one skin's state and passes a choice on to the shop manager. Init ties the view to an id;
 * until then the id is empty, and the view counts as not selected and ignores clicks. OnClick and
 * Unlock set the worn skin before they call OnSelect, because the shop's handler reads the current
 * skin back.
 */
#include "screens/ShopItemView.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPicture.h"
#include "profile/ShopManager.h"

using namespace sq;

SQ_REGISTER_COMPONENT(ShopItemView)

void ShopItemView::Fields(FieldVisitor& v)
{
    v.Field("ownedObject", ownedObject);
    v.Field("lockedObject", lockedObject);
    v.Field("selectedObject", selectedObject);
    v.Field("icon", icon);
}

void ShopItemView::Awake()
{
    // An item without a button simply cannot be clicked.
    if (auto* button = Object()->GetComponent<UIButton>()) button->onClick.AddListener([this] { OnClick(); });
}

void ShopItemView::Init(const std::string& id)
{
    m_id = id;
    // The preview picture by path; the item shows none when the skin has no preview.
    ShopManager* shop = ShopManager::Instance();
    if (UIPicture* picture = icon.Get())
        picture->sprite = shop && shop->HasSkinPreview(id) ? "Skins/Preview/" + id : std::string();
    Refresh();
}

void ShopItemView::Refresh()
{
    ShopManager* shop = ShopManager::Instance();
    // With no shop manager the skin shows as locked.
    bool owned = shop && shop->Owned(m_id);
    if (SceneObject* o = ownedObject.Get()) o->SetActive(owned);
    if (SceneObject* o = lockedObject.Get()) o->SetActive(!owned);
    if (SceneObject* o = selectedObject.Get()) o->SetActive(IsSelected());
}

bool ShopItemView::IsSelected()
{
    ShopManager* shop = ShopManager::Instance();
    return shop && !m_id.empty() && shop->CurrentSkin() == m_id;
}

void ShopItemView::OnClick()
{
    ShopManager* shop = ShopManager::Instance();
    if (!shop || m_id.empty() || !shop->Owned(m_id)) return;
    shop->SetCurrentSkin(m_id);
    if (OnSelect) OnSelect(m_id);
}

void ShopItemView::Unlock()
{
    ShopManager* shop = ShopManager::Instance();
    if (!shop) return;
    // No gems are taken here: ShopScene::UnlockRandom pays just before it calls this.
    shop->Unlock(m_id, true);
    shop->SetCurrentSkin(m_id);
    if (OnSelect) OnSelect(m_id);
}
