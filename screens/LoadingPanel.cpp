/*
 * Puts one overlay up, blanks it or fades it out through the active flags of its objects and the
 * alpha of its group. Show and FadeOut share that alpha and the tween on it, so both kill the old
 * tween first. The banner shield is sized separately, from screen pixels through density units to
 * canvas units.
 */
#include "screens/LoadingPanel.h"

#include "platform/app/Application.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"

using namespace sq;

SQ_REGISTER_COMPONENT(LoadingPanel)

void LoadingPanel::Fields(FieldVisitor& v)
{
    v.Field("group", group);
    v.Field("loadingObject", loadingObject);
    v.Field("shieldObject", shieldObject);
    v.Field("bannerShield", bannerShield);
}

void LoadingPanel::Awake()
{
    instance = this;
    world().DontDestroyOnLoad(Object());
}

void LoadingPanel::OnDestroy()
{
    // A newer panel may have registered itself in its Awake; its entry must survive the end of
    // this one.
    if (instance.Get() == this) instance = nullptr;
}

void LoadingPanel::Show(bool useShield)
{
    Object()->SetActive(true);
    if (loadingObject) loadingObject->SetActive(!useShield);
    if (shieldObject) shieldObject->SetActive(useShield);
    if (UIGroup* g = group.Get())
    {
        // Comes before the alpha is set: a running fade would lower it again and then deactivate
        // the panel.
        Tweens::Kill(g);
        g->alpha = 1.0f;
    }
}

void LoadingPanel::HideIndicators()
{
    if (loadingObject) loadingObject->SetActive(false);
    if (shieldObject) shieldObject->SetActive(false);
}

void LoadingPanel::FadeOut()
{
    UIGroup* g = group.Get();
    if (!g)
    {
        Object()->SetActive(false);
        return;
    }
    Tweens::Kill(g);
    Ref<SceneObject> self(Object());
    Tweens::Fade(
        g, [g] { return g->alpha; }, [g](float a) { g->alpha = a; }, 0.0f, FADE_OUT_SECONDS)
        .OnComplete(
            [self]
            {
                if (self) self->SetActive(false);
            });
}

float LoadingPanel::BannerHeightPixels(int widthPixels, float dpi)
{
    // Density-independent units: 160 dpi is one pixel per unit.
    float scale = (dpi > 0.0f ? dpi : 160.0f) / 160.0f;
    // 1080 pixels at 480 dpi: scale 3, 360 units, so 50 units or 150 pixels. 1536 pixels at 320
    // dpi: scale 2, 768 units, so 90 units or 180 pixels.
    float widthUnits = static_cast<float>(widthPixels) / scale;
    float heightUnits = widthUnits > 720.0f ? 90.0f : 50.0f;
    return heightUnits * scale;
}

void LoadingPanel::ShowBannerShield()
{
    UIRect* rect = bannerShield.Get();
    if (!rect) return;
    float pixels = BannerHeightPixels(Application::ScreenWidth(), Application::ScreenDpi());
    UICanvas* canvas = UICanvas::RootOf(*rect->Object());
    float pixelsPerUnit = canvas ? canvas->ScaleFactor() : 1.0f;
    // Pixels become canvas units: 150 pixels at a scale factor of 2 give a height of 75.
    rect->SetSize(Vector2(rect->Size().x, pixels / (pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f)));
    rect->Object()->SetActive(true);
}
