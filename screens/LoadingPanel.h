#pragma once
// The full-screen overlay of the scene master: a loading indicator, an invisible input shield and a
// banner-sized shield, under one group whose opacity fades the whole panel. It survives screen
// changes.

#include "platform/scene/Component.h"
#include "platform/scene/PerWorld.h"
#include "platform/scene/Ref.h"

namespace sq
{
class SceneObject;
class UIGroup;
class UIRect;
} // namespace sq

class LoadingPanel : public sq::ComponentT<LoadingPanel>
{
public:
    static constexpr const char* TYPE = "LoadingPanel";
    static constexpr float FADE_OUT_SECONDS = 0.2f;

    sq::Ref<sq::UIGroup> group;
    sq::Ref<sq::SceneObject> loadingObject;
    sq::Ref<sq::SceneObject> shieldObject;
    sq::Ref<sq::UIRect> bannerShield;

    // The live panel, or null.
    static LoadingPanel* Instance() { return instance.Get(); }

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

    // Activates the panel at full opacity with either the indicator or the shield showing; a fade
    // in progress is stopped.
    void Show(bool useShield);
    // Hides the indicator and the shield; the panel stays as it is.
    void HideIndicators();
    // Fades the panel out, then deactivates it.
    void FadeOut();
    // Sizes the banner shield to the banner advert's height on this screen and shows it.
    void ShowBannerShield();
    // The banner's height in pixels for a screen `widthPixels` wide at `dpi`.
    static float BannerHeightPixels(int widthPixels, float dpi);

private:
    static inline const sq::PerWorld<sq::Ref<LoadingPanel>> instance;
};
