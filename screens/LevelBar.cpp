/*
 * Shows the current chapter of levels as a row of dots, with as many levels to a chapter as there
 * are dots in the layout. Init, run from Awake, works out the chapter and sets each dot's look;
 * OnLevelEvent later animates the dot whose third child is active when the level ends. The dots'
 * child order is a contract between the two methods: children 0 to 2 are the status looks, 3 is
 * the number and 4 the special mark.
 */
#include "screens/LevelBar.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "screens/ScreenEvents.h"

#include <cstdint>

using namespace sq;

SQ_REGISTER_COMPONENT(LevelBar)

void LevelBar::Fields(FieldVisitor& v)
{
    v.Field("canvasGroup", canvasGroup);
    v.Field("dotGroup", dotGroup);
    v.Field("fill", fill);
    v.Field("startAppearLevel", startAppearLevel);
}

void LevelBar::Awake()
{
    Init(ShownLevel());
}

void LevelBar::Init(int level)
{
    // Done before the dots are checked, so the bar is hidden on early levels even when dotGroup is
    // unset.
    Object()->SetActive(level >= startAppearLevel);
    if (!dotGroup)
    {
        Log::Error("Error: dotGroup is null!");
        return;
    }
    Transform& dots = dotGroup->transform;
    dotAmount = dots.ChildCount();
    if (dotAmount < 1) return;
    // The return above keeps this from dividing by zero. With 5 dots, level 7 falls in chapter 1,
    // whose dots read 6 to 10; the fill is then 1 of 4 gaps, or 0.25.
    chapterIndex = (level - 1) / dotAmount;
    for (int i = 0; i < dotAmount; ++i)
    {
        Transform& dot = *dots.GetChild(i);
        if (dot.ChildCount() < 5) continue;
        UIText* number = dot.GetChild(3)->Owner()->GetComponent<UIText>();
        if (!number) continue;
        // In 64 bits: the last chapter of the largest level runs past it.
        const int64_t n = int64_t(chapterIndex) * dotAmount + i + 1;
        number->text = std::to_string(n);
        const DotStatus status = n == level ? Current : (n < level ? Passed : Ahead);
        // The status doubles as a child index, so the DotStatus values must match the order of the
        // first three children.
        for (int c = 0; c < 3; ++c)
            dot.GetChild(c)->Owner()->SetActive(c == status);
        // True for the last dot of a chapter, 5 or 10 with five dots, where the mark replaces the
        // number.
        const bool special = n % dotAmount == 0;
        dot.GetChild(3)->Owner()->SetActive(!special);
        dot.GetChild(4)->Owner()->SetActive(special);
    }
    // A single dot has no line to fill.
    if (fill && dotAmount > 1)
        fill->SetFillAmount(static_cast<float>((level - 1) % dotAmount) / static_cast<float>(dotAmount - 1));
}

void LevelBar::OnEnable()
{
    ListenWhileShown(this, GameEvent::OnLevelWarmup, &LevelBar::OnLevelEvent);
    ListenWhileShown(this, GameEvent::OnLevelStart, &LevelBar::OnLevelEvent);
    ListenWhileShown(this, GameEvent::OnLevelEnd, &LevelBar::OnLevelEvent);
}

void LevelBar::OnDisable()
{
    StopListening(this, GameEvent::OnLevelWarmup, &LevelBar::OnLevelEvent);
    StopListening(this, GameEvent::OnLevelStart, &LevelBar::OnLevelEvent);
    StopListening(this, GameEvent::OnLevelEnd, &LevelBar::OnLevelEvent);
}

void LevelBar::OnLevelEvent(GameEvent event, Component*, const std::any&)
{
    // Warm-up and start are listened for but change nothing here.
    if (event != GameEvent::OnLevelEnd) return;
    if (canvasGroup) canvasGroup->Object()->SetActive(true);
    if (!dotGroup) return;
    Transform& dots = dotGroup->transform;
    for (int i = 0; i < dots.ChildCount(); ++i)
    {
        Transform* dot = dots.GetChild(i);
        // The count test comes first, so a dot with too few children is skipped before child 2 is
        // read; it also covers the children used in the callback.
        if (dot->ChildCount() < 3 || !dot->GetChild(2)->Owner()->ActiveSelf()) continue;
        dot->SetLocalScale(Vector3(0.9f));
        Ref<SceneObject> d(dot->Owner());
        // The dot waits a second at 0.9 of its size, grows to 1.1 in 0.35 s, and swaps its look
        // once the growth ends.
        Tweens::Scale(*dot, 1.1f, 0.35f)
            .SetDelay(1.0f)
            .SetEase(Ease::InOutBack)
            .OnComplete(
                [d]
                {
                    // The dot may have been destroyed during the delay.
                    if (!d) return;
                    d->transform.GetChild(1)->Owner()->SetActive(true);
                    d->transform.GetChild(2)->Owner()->SetActive(false);
                });
    }
}
