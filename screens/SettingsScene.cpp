/*
 * Turns clicks on the settings controls into stored changes, and redraws the switches from what is
 * stored. Awake binds each control to a method; a toggle flips its setting and then calls Refresh,
 * so the picture follows the setting and not the click. The reset takes two clicks: AskReset only
 * opens the panel, and ConfirmReset wipes the store, brings the records in memory into line and
 * reloads the gameplay screen.
 */
#include "screens/SettingsScene.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "profile/UserSettings.h"
#include "screens/SceneMaster.h"
#include "screens/StoreLink.h"
#include "services/SoundManager.h"

using namespace sq;

SQ_REGISTER_COMPONENT(SettingsScene)

namespace
{
// A switch is a button whose "State" label says ON or OFF and whose picture shows it.
void ShowSwitch(UIButton* button, bool on)
{
    if (!button) return;
    SceneObject* o = button->Object();
    // Both children are optional: Find's result is tested before Owner is called on it, and a
    // missing label or picture is left out.
    if (SceneObject* state = o->transform.Find("State") ? o->transform.Find("State")->Owner() : nullptr)
        if (auto* text = state->GetComponent<UIText>()) text->text = on ? "ON" : "OFF";
    // The picture is the off look, so it is active when the switch is off.
    if (SceneObject* off = o->transform.Find("Off") ? o->transform.Find("Off")->Owner() : nullptr)
        off->SetActive(!on);
}
} // namespace

void SettingsScene::Fields(FieldVisitor& v)
{
    v.Field("soundButton", soundButton);
    v.Field("musicButton", musicButton);
    v.Field("vibrateButton", vibrateButton);
    v.Field("privacyButton", privacyButton);
    v.Field("resetButton", resetButton);
    v.Field("closeButton", closeButton);
    v.Field("versionText", versionText);
    v.Field("confirmPanel", confirmPanel);
    v.Field("confirmButton", confirmButton);
    v.Field("cancelButton", cancelButton);
}

void SettingsScene::Awake()
{
    auto bind = [](const Ref<UIButton>& button, std::function<void()> handler)
    {
        // A reference that is not set is skipped, so the screen works with fewer controls.
        if (UIButton* b = button.Get()) b->onClick.AddListener(std::move(handler));
    };
    bind(soundButton, [this] { ToggleSound(); });
    bind(musicButton, [this] { ToggleMusic(); });
    bind(vibrateButton, [this] { ToggleVibrate(); });
    bind(privacyButton, [this] { OpenPrivacyPolicy(); });
    bind(resetButton, [this] { AskReset(); });
    bind(confirmButton, [this] { ConfirmReset(); });
    bind(cancelButton, [this] { CancelReset(); });
    bind(closeButton, [this] { Close(); });
}

void SettingsScene::OnEnable()
{
    if (UIText* t = versionText.Get()) t->text = std::string("Version ") + SQ_VERSION;
    // A confirmation left open when the screen was last hidden must not greet the player again.
    if (SceneObject* panel = confirmPanel.Get()) panel->SetActive(false);
    Refresh();
}

void SettingsScene::Refresh()
{
    UserSettings* settings = UserSettings::Instance();
    // Without settings to read, the switches keep the look they have.
    if (!settings) return;
    ShowSwitch(soundButton.Get(), settings->SoundOn());
    ShowSwitch(musicButton.Get(), settings->MusicOn());
    ShowSwitch(vibrateButton.Get(), settings->VibrateOn());
}

void SettingsScene::ToggleSound()
{
    if (UserSettings* s = UserSettings::Instance()) s->SetSoundOn(!s->SoundOn());
    Refresh();
}

void SettingsScene::ToggleMusic()
{
    // Through the sound manager, so the track stops or starts with the switch.
    if (SoundManager* sound = SoundManager::Instance()) sound->SetMusicOn(!SoundManager::MusicOn());
    Refresh();
}

void SettingsScene::ToggleVibrate()
{
    if (UserSettings* s = UserSettings::Instance()) s->SetVibrateOn(!s->VibrateOn());
    Refresh();
}

void SettingsScene::OpenPrivacyPolicy()
{
    StoreLink::OpenPrivacyPolicy();
}

void SettingsScene::AskReset()
{
    if (SceneObject* panel = confirmPanel.Get()) panel->SetActive(true);
}

void SettingsScene::CancelReset()
{
    if (SceneObject* panel = confirmPanel.Get()) panel->SetActive(false);
}

void SettingsScene::ConfirmReset()
{
    // The order matters: the store is cleared first, because Reload would otherwise read the old
    // progress back in.
    Profile::ClearUserData();
    // The records in memory follow the store, or the next save would bring the old progress back.
    if (Profile* profile = Profile::Instance()) profile->Reload();
    if (ShopManager* shop = ShopManager::Instance()) shop->Init();
    Log::Info("Progress reset from the settings screen");
    if (SceneMaster* sm = SceneMaster::Instance())
    {
        // This loads Gameplay as the only screen; CloseScene ignores Settings if it is already
        // gone.
        sm->ReloadScene(SceneID::Gameplay);
        sm->CloseScene(SceneID::Settings);
    }
}

void SettingsScene::Close()
{
    if (SceneMaster* sm = SceneMaster::Instance()) sm->CloseScene(SceneID::Settings);
}
