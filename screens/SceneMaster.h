#pragma once
// Opens, closes and restarts the screens by SceneID, and owns the loading panel: a full-screen
// overlay that survives screen changes and shows a loading indicator or an invisible input shield
// for a while.

#include "core/Singleton.h"
#include "screens/LoadingPanel.h"
#include "screens/SceneID.h"

class SceneMaster : public Singleton<SceneMaster>
{
public:
    static constexpr const char* TYPE = "SceneMaster";

    sq::Ref<LoadingPanel> loadingPanel;
    // Seconds left before the panel's indicator and shield are hidden.
    float showLoadingTime = 0.0f;

    SceneMaster() { UseFixedUpdate(); }
    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;

    // Loads the screen on top of all loaded screens, whether or not it is loaded already.
    void OpenScene(SceneID scene);
    // Unloads every loaded screen of that name; one that is not loaded is ignored.
    void CloseScene(SceneID scene);
    // Loads the screen as the only one; objects marked to survive screen changes stay.
    void ReloadScene(SceneID scene);

    // Shows the indicator (useShield false) or the invisible shield (true) for `seconds`.
    void ShowLoading(float seconds, bool useShield);
    // Fades the panel out over 0.2 s, then deactivates it.
    void HideLoading();
    void ShowBannerShield();

private:
    static const char* NameOf(SceneID scene);
};
