/*
 * Turns a run's progress, level and key count into widget changes; it holds no game state and
 * listens to no events, so the run's code has to call it. Widgets are tested before use, so a
 * layout may leave some out. The key display is the one part that runs on over time, through
 * tweens that a new call restarts.
 */
#include "screens/Hud.h"

#include "platform/math/Math.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

#include <string>

using namespace sq;

SQ_REGISTER_COMPONENT(Hud)

void Hud::Fields(FieldVisitor& v)
{
    v.Field("progressArrow", progressArrow);
    v.Field("progressFill", progressFill);
    v.Field("levelProgressText", levelProgressText);
    v.Field("startLevelText", startLevelText);
    v.Field("endLevelText", endLevelText);
    v.Field("keyGroup", keyGroup);
}

float Hud::MarkerX(float fraction)
{
    // Half the level gives 305, and 1.2 is held at 610.
    return Lerp(0.0f, MARKER_TRAVEL, Clamp01(fraction));
}

void Hud::SetProgress(float fraction)
{
    if (progressFill) progressFill->SetFillAmount(Clamp01(fraction));
    if (progressArrow) progressArrow->SetAnchoredX(MarkerX(fraction));
}

void Hud::SetLevel(int level)
{
    if (levelProgressText) levelProgressText->text = std::to_string(level);
    if (startLevelText) startLevelText->text = std::to_string(level);
    // Saturates so that the largest level does not overflow when the next one is shown.
    if (endLevelText) endLevelText->text = std::to_string(sq::SaturatingAdd(level, 1));
}

void Hud::SetProgressVisible(bool visible)
{
    // The bar is reached through its marker, so without a marker this does nothing and
    // ProgressVisible answers false.
    if (!progressArrow) return;
    if (Transform* bar = progressArrow->transform().Parent()) bar->Owner()->SetActive(visible);
}

bool Hud::ProgressVisible() const
{
    const Transform* bar = progressArrow ? progressArrow->transform().Parent() : nullptr;
    return bar && bar->Owner()->ActiveSelf();
}

void Hud::ShowKeyAmount(int keys)
{
    UIGroup* group = keyGroup.Get();
    if (!group) return;
    Ref<UIGroup> ref(group);
    auto get = [ref] { return ref ? ref->alpha : 0.0f; };
    auto set = [ref](float a)
    {
        if (ref) ref->alpha = a;
    };
    // A second pickup within the display time has to stop the earlier fades, or the old fade-out
    // would hide the new keys.
    Tweens::Kill(group);
    group->alpha = 0.0f;
    Tweens::Fade(group, get, set, 1.0f, 0.3f);
    Transform& slots = group->transform();
    // Starts at 1 because child 0 of the group is not a slot. With two keys, slots 1 and 2 show
    // their icons and slot 2 grows from nothing; with no keys, or more than three, none pops.
    for (int i = 1; i <= KEY_SLOTS && i < slots.ChildCount(); ++i)
    {
        Transform* slot = slots.GetChild(i);
        if (slot->ChildCount() > 0) slot->GetChild(0)->Owner()->SetActive(i <= keys);
        if (i == keys)
        {
            Tweens::Kill(*slot);
            slot->SetLocalScale(VEC3_ZERO);
            Tweens::Scale(*slot, 1.0f, 0.5f).SetDelay(0.3f).SetEase(Ease::OutBack);
        }
    }
    // Counted from the call, not from the end of the fade-in: the slots start to fade at 3.5 s and
    // are gone at 3.8 s.
    Tweens::Fade(group, get, set, 0.0f, 0.3f).SetDelay(3.5f);
}
