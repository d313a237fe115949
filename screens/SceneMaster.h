#pragma once
// Opens, closes and restarts the screens by SceneID, and owns the loading panel: a full-screen
// overlay that survives screen changes and shows a loading indicator or an invisible input shield
// for a while.

#include "core/Singleton.h"
#include "screens/LoadingPanel.h"
#include "screens/SceneID.h"

#include <initializer_list>
#include <string>
#include <utility>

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

    // Loads the screen on top of all loaded screens, whether or not it is loaded already. A screen
    // that cannot be loaded is one error, and the game goes on without it (GoOnWithout).
    void OpenScene(SceneID scene);
    // Whether this build has the screen at all.
    bool HasScene(SceneID scene);
    // A screen that failed to load, or lacks a widget it needs (`what`), must not strand the
    // player: one error naming both, the screen is closed, and the game goes on: the run starts
    // without its Home screen, every other screen gives way to the next run.
    // `reported`: the failure has had its error line already (a load the loader refused).
    void GoOnWithout(SceneID scene, const std::string& what, bool reported = false);
    // For a screen controller on creation: the first of `widgets` (name, present) that is missing
    // makes the screen give way (GoOnWithout). True when all are there.
    static bool RequireWidgets(SceneID scene, std::initializer_list<std::pair<const char*, bool>> widgets);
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
