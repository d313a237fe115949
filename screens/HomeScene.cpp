/*
 * Fills in the level number and the gem balance as the screen is enabled, then rewrites the
 * balance on each coin change until it is disabled. The level number is not refreshed in between.
 */
#include "screens/HomeScene.h"

#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "screens/SceneMaster.h"
#include "screens/ScreenEvents.h"

using namespace sq;

SQ_REGISTER_COMPONENT(HomeScene)

void HomeScene::Fields(FieldVisitor& v)
{
    v.Field("levelText", levelText);
    v.Field("globalGemText", globalGemText);
}

void HomeScene::Awake()
{
    // Passes along, by field name, whether each text is bound; the later methods still test both
    // before writing.
    SceneMaster::RequireWidgets(SceneID::Home,
                                {{"levelText", bool(levelText)}, {"globalGemText", bool(globalGemText)}});
}

void HomeScene::OnEnable()
{
    ListenWhileShown(this, GameEvent::OnCoinChange, &HomeScene::OnCoinChange);
    ShowBalance();
    if (levelText) levelText->text = "LEVEL " + std::to_string(ShownLevel());
}

void HomeScene::OnDisable()
{
    StopListening(this, GameEvent::OnCoinChange, &HomeScene::OnCoinChange);
}

void HomeScene::OnCoinChange(GameEvent, Component*, const std::any&)
{
    ShowBalance();
}

void HomeScene::ShowBalance()
{
    // With no profile the balance reads 0.
    Profile* p = Profile::Instance();
    if (globalGemText) globalGemText->text = std::to_string(p ? p->Coins() : 0);
}
