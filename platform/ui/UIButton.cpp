/*
 * Decides whether a button may be clicked and carries out the click. Click first asks
 * ClickBlocker, which combines the button's own flags, the guard, the groups above, the canvas and
 * the rectangle. Only then does it trace the click and call the listeners.
 */
#include "platform/ui/UIButton.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"

#include <nlohmann/json.hpp>

namespace sq
{
SQ_REGISTER_COMPONENT(UIButton)

void UIButton::Fields(FieldVisitor& v)
{
    v.Field("interactable", interactable);
    v.Field("pressedScale", pressedScale);
}

void UIButton::Awake()
{
    UIRect::Require(*Object());
}

bool UIButton::IsInteractable() const
{
    return interactable && Object() && UIGroup::StateOf(*Object()).interactable;
}

const char* UIButton::ClickBlocker()
{
    SceneObject* o = Object();
    // The object tests come first because the later ones need a live object.
    if (!o || o->Destroyed()) return "destroyed";
    if (!o->ActiveInHierarchy()) return "inactive";
    if (!Enabled()) return "disabled";
    if (!interactable) return "not interactable";
    // Calling an empty std::function throws, so an unset guard is skipped.
    if (guard.check)
        if (const char* held = guard.check()) return held;
    UIGroupState group = UIGroup::StateOf(*o);
    if (!group.interactable) return "in a non-interactable group";
    // Group alphas multiply, so a single group at 0 anywhere above blocks the click.
    if (group.alpha <= 0.0f) return "invisible (group alpha 0)";
    UICanvas* canvas = UICanvas::RootOf(*o);
    if (!canvas || !canvas->IsActiveAndEnabled()) return "not on an active canvas";
    UIRect* rect = o->GetComponent<UIRect>();
    if (!rect || !rect->ScreenRect().HasArea()) return "of zero size";
    return nullptr;
}

bool UIButton::IsPressed() const
{
    UISystem* ui = Object() ? world().FindSystem<UISystem>() : nullptr;
    return ui && ui->PressedButton() == this;
}

bool UIButton::Click()
{
    if (ClickBlocker()) return false;
    // Traced before the listeners run, since one of them may destroy this object and its path.
    Trace::Get().Emit("click", OrderedJson{{"control", Object()->Path()}});
    onClick.Invoke();
    return true;
}
} // namespace sq
