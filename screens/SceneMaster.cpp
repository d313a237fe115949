#include "screens/SceneMaster.h"

#include "platform/resources/Resources.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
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
    if (const char* name = NameOf(scene)) world().LoadScene(name, LoadSceneMode::Additive);
}

void SceneMaster::CloseScene(SceneID scene)
{
    const char* name = NameOf(scene);
    if (!name) return;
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
