/*
 * Opens, closes and reloads screens by their id and owns the way to the loading panel. Ids become
 * scene names through NameOf, and an unknown id is logged and ends the call. A screen that cannot
 * load or lacks a widget ends in GoOnWithout, which keeps the player moving instead of leaving a
 * dead screen up. The loading indicator has its own countdown, set by ShowLoading and run down in
 * FixedUpdate.
 */
#include "screens/SceneMaster.h"

#include "platform/resources/Resources.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "screens/IRunHost.h"
#include "services/SoundManager.h"

#include <string>

using namespace sq;

SQ_REGISTER_COMPONENT(SceneMaster)

void SceneMaster::Fields(FieldVisitor& v)
{
    v.Field("loadingPanel", loadingPanel);
}

void SceneMaster::Awake()
{
    // A panel that is already assigned wins; only without one is the template instantiated.
    if (loadingPanel) return;
    const Template* panel = world().resources().LoadTemplate(world(), "LoadingPanel");
    SceneObject* object = panel ? panel->Instantiate(world()) : nullptr;
    if (!object) return;
    loadingPanel = object->GetComponent<LoadingPanel>();
    if (!loadingPanel) Log::Error("[SceneMaster] the LoadingPanel template has no LoadingPanel component");
}

void SceneMaster::FixedUpdate()
{
    LoadingPanel* panel = loadingPanel.Get();
    if (!panel || !panel->Object()->ActiveInHierarchy()) return;
    // Keeps counting below zero: the hide is simply repeated every step.
    showLoadingTime -= world().time.fixedDeltaTime;
    // Only the indicator and the shield go. ShowLoading(1) with a step of 0.02 hides them after
    // about 50 steps, while the panel stays active until HideLoading.
    if (showLoadingTime < 0.0f) panel->HideIndicators();
}

const char* SceneMaster::NameOf(SceneID scene)
{
    const char* name = SceneName(scene);
    if (!name) Log::Error("[SceneMaster] unknown scene id " + std::to_string(static_cast<int32_t>(scene)));
    return name;
}

void SceneMaster::OpenScene(SceneID scene)
{
    const char* name = NameOf(scene);
    if (!name) return;
    Ref<SceneMaster> self(this);
    // A failed load is reported through the callback, possibly after this call has returned, so
    // the callback holds a Ref and tests it. It passes reported as true, which makes the message a
    // warning.
    world().LoadScene(name, LoadSceneMode::Additive,
                      [self, scene](bool ok)
                      {
                          if (!ok && self)
                              self->GoOnWithout(scene, "the screen itself (it could not be built)", true);
                      });
}

// Uses SceneName rather than NameOf, so asking about an unknown id gives false without logging an
// error.
bool SceneMaster::HasScene(SceneID scene)
{
    const char* name = SceneName(scene);
    return name && world().CanLoadScene(name);
}

void SceneMaster::GoOnWithout(SceneID scene, const std::string& what, bool reported)
{
    const char* name = NameOf(scene);
    if (!name) return;
    const std::string line = std::string("[SceneMaster] screen '") + name + "' is unusable: missing " + what +
                             "; going on without it";
    if (reported)
        Log::Warning(line);
    else
        Log::Error(line);
    // Home closes and the current run is told to play, with no reload. The other screens fall
    // through to a fresh Gameplay load.
    if (scene == SceneID::Home)
    {
        CloseScene(scene);
        if (IRunHost* run = IRunHost::Current()) run->Play();
        return;
    }
    ReloadScene(SceneID::Gameplay);
    CloseScene(scene);
}

void SceneMaster::CloseScene(SceneID scene)
{
    const char* name = NameOf(scene);
    if (!name) return;
    // Unloads only what is found among the loaded scenes, so closing a screen that is not up does
    // nothing.
    for (Scene* s : world().LoadedScenes())
        if (s->Name() == name) world().UnloadScene(name);
}

void SceneMaster::ReloadScene(SceneID scene)
{
    const char* name = NameOf(scene);
    if (!name) return;
    // The run's track fades on the way to the next run, which fades its own theme in (the same
    // theme just comes back up).
    if (scene == SceneID::Gameplay)
        if (SoundManager* sound = SoundManager::Instance()) sound->FadeOutMusic();
    world().LoadScene(name, LoadSceneMode::Single);
}

void SceneMaster::ShowLoading(float seconds, bool useShield)
{
    LoadingPanel* panel = loadingPanel.Get();
    if (!panel) return;
    panel->Show(useShield);
    // Each call restarts the countdown, so a second ShowLoading replaces the time left rather than
    // adding to it.
    showLoadingTime = seconds;
}

void SceneMaster::HideLoading()
{
    if (LoadingPanel* panel = loadingPanel.Get()) panel->FadeOut();
}

void SceneMaster::ShowBannerShield()
{
    if (LoadingPanel* panel = loadingPanel.Get()) panel->ShowBannerShield();
}

bool SceneMaster::RequireWidgets(SceneID scene, std::initializer_list<std::pair<const char*, bool>> widgets)
{
    for (const auto& [name, present] : widgets)
    {
        // The first missing widget ends the check, so GoOnWithout runs once even if several are
        // missing. The caller must stop its own setup when this returns false.
        if (present) continue;
        if (SceneMaster* sm = Instance())
            sm->GoOnWithout(scene, std::string("its widget '") + name + "'");
        else
            Log::Error(std::string("[SceneMaster] screen '") + SceneName(scene) + "' lacks its widget '" +
                       name + "'");
        return false;
    }
    return true;
}
