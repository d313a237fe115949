#pragma once
// Home's buttons to the other screens. The shop button shows its notice while the shop has newly
// unlocked skins; both hold taps off with the input shield for a moment and open their screen.
// A build without that screen opens nothing: the shield shows and one warning says why.

#include "platform/scene/Component.h"
#include "screens/SceneID.h"

class ShopButton : public sq::ComponentT<ShopButton>
{
public:
    static constexpr const char* TYPE = "ShopButton";
    static constexpr float SHIELD_SECONDS = 1.5f;

    sq::Ref<sq::SceneObject> noticeAnimation;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OpenShop();
};

class SettingsButton : public sq::ComponentT<SettingsButton>
{
public:
    static constexpr const char* TYPE = "SettingsButton";

    void Awake() override;
    void OpenSettings();
};

// Shield, then open; false (with one warning) when the build has no such screen.
bool OpenShielded(SceneID screen, float shieldSeconds);
