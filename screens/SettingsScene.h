#pragma once
// The settings screen, opened from Home's gear: the sound, music and vibration switches (each
// takes effect at once and is stored), the privacy policy, the version, and a reset of all
// progress behind a confirmation, which does what `squishlane reset` does and starts afresh.

#include "platform/scene/Component.h"

namespace sq
{
class UIButton;
class UIText;
class UIPicture;
} // namespace sq

class SettingsScene : public sq::ComponentT<SettingsScene>
{
public:
    static constexpr const char* TYPE = "SettingsScene";

    sq::Ref<sq::UIButton> soundButton;
    sq::Ref<sq::UIButton> musicButton;
    sq::Ref<sq::UIButton> vibrateButton;
    sq::Ref<sq::UIButton> privacyButton;
    sq::Ref<sq::UIButton> resetButton;
    sq::Ref<sq::UIButton> closeButton;
    sq::Ref<sq::UIText> versionText;
    sq::Ref<sq::SceneObject> confirmPanel;
    sq::Ref<sq::UIButton> confirmButton;
    sq::Ref<sq::UIButton> cancelButton;

    void Fields(sq::FieldVisitor& v) override;
    // Called once: binds the controls.
    void Awake() override;
    // Called each time the screen is shown: the switches as stored, the confirmation hidden.
    void OnEnable() override;

    void ToggleSound();
    void ToggleMusic();
    void ToggleVibrate();
    void OpenPrivacyPolicy();
    void AskReset();
    void ConfirmReset();
    void CancelReset();
    void Close();
    // The switches' looks from the settings.
    void Refresh();
};
