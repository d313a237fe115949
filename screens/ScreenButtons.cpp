/*
 * Turns a click on one of Home's buttons into an open screen. Awake hands each button's open
 * method to BindClick, a click calls it, and it goes on to OpenShielded, which shows the shield
 * before it asks for the screen. The shop's notice is set separately, on each enable.
 */
#include "screens/ScreenButtons.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "profile/ShopManager.h"
#include "screens/SceneMaster.h"

using namespace sq;

SQ_REGISTER_COMPONENT(ShopButton)
SQ_REGISTER_COMPONENT(SettingsButton)

namespace
{
template <class C> void BindClick(C* self, void (C::*handler)())
{
    UIButton* button = self->Object()->template GetComponent<UIButton>();
    if (!button)
    {
        Log::Warning(std::string(C::TYPE) + " on '" + self->Object()->Path() +
                     "' has no button to listen to");
        return;
    }
    // The listener outlives this call, so it keeps a Ref and tests it before calling the handler.
    Ref<C> ref(self);
    button->onClick.AddListener(
        [ref, handler]
        {
            if (ref) (ref.Get()->*handler)();
        });
}
} // namespace

bool OpenShielded(SceneID screen, float shieldSeconds)
{
    SceneMaster* sm = SceneMaster::Instance();
    if (!sm) return false;
    sm->ShowLoading(shieldSeconds, true);
    if (!sm->HasScene(screen))
    {
        Log::Warning(std::string("The ") + SceneName(screen) + " screen is not in this build; nothing opens");
        return false;
    }
    sm->OpenScene(screen);
    return true;
}

void ShopButton::Fields(FieldVisitor& v)
{
    v.Field("noticeAnimation", noticeAnimation);
}

void ShopButton::Awake()
{
    BindClick(this, &ShopButton::OpenShop);
}

void ShopButton::OnEnable()
{
    ShopManager* shop = ShopManager::Instance();
    // With no shop manager the notice is hidden, the same as when nothing is new.
    if (noticeAnimation) noticeAnimation->SetActive(shop && shop->HasNew());
}

void ShopButton::OpenShop()
{
    OpenShielded(SceneID::Shop, SHIELD_SECONDS);
}

void SettingsButton::Awake()
{
    BindClick(this, &SettingsButton::OpenSettings);
}

void SettingsButton::OpenSettings()
{
    OpenShielded(SceneID::Settings, ShopButton::SHIELD_SECONDS);
}
