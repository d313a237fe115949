/*
 * Starts tweens on scene objects and returns at once; the motion plays out over later frames, and
 * completion handlers do the hiding. The handlers hold Refs and test them, since the object may be
 * destroyed before its tween ends.
 */
#include "screens/ScreenFx.h"

#include "platform/scene/SceneObject.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UIAnim.h"
#include "platform/ui/UIGroup.h"

using namespace sq;

namespace ScreenFx
{
void PopIn(SceneObject& object, float delay, float toScale)
{
    object.SetActive(true);
    // An earlier scale still running on this transform would fight the new one.
    Tweens::Kill(object.transform);
    UIAnim::PopIn(object, POP_SECONDS, delay, toScale);
}

void Sparkle(SceneObject& object)
{
    object.SetActive(true);
    UIGroup* group = object.GetComponent<UIGroup>();
    if (!group) group = object.AddComponent<UIGroup>();
    // An earlier sparkle leaves the group at alpha 0.
    group->alpha = 1.0f;
    Tweens::Kill(object.transform);
    object.transform.SetLocalScale(Vector3(0.4f));
    Tweens::Scale(object.transform, 1.6f, SPARKLE_SECONDS).SetEase(Ease::OutQuad);
    Ref<UIGroup> g(group);
    Ref<SceneObject> o(&object);
    Tweens::Fade(
        group, [g] { return g ? g->alpha : 0.0f; },
        [g](float a)
        {
            if (g) g->alpha = a;
        },
        0.0f, SPARKLE_SECONDS)
        .OnComplete(
            [o]
            {
                if (o) o->SetActive(false);
            });
}

void FlyLid(SceneObject* lid, SceneObject& whole)
{
    Ref<SceneObject> w(&whole);
    auto hide = [w]
    {
        if (w) w->SetActive(false);
    };
    if (!lid)
    {
        hide();
        return;
    }
    // The rise starts from where the lid is now: y 10 ends at 100.
    const Vector3 p = lid->transform.LocalPosition();
    Tweens::LocalMoveY(lid->transform, p.y + 90.0f, LID_SECONDS).SetEase(Ease::OutQuad).OnComplete(hide);
    Tweens::LocalRotateEuler(lid->transform, {0.0f, 0.0f, 25.0f}, LID_SECONDS);
}
} // namespace ScreenFx
