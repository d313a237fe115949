/*
 * Starts scale and fade tweens on screen objects and keeps each one in a list held by the world.
 * Fades go through the object's UIGroup, added when there is none, so one number dims the whole
 * subtree. Running then counts the tweens in that list that are still active.
 */
#include "platform/ui/UIAnim.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UIGroup.h"

#include <algorithm>
#include <vector>

namespace sq
{
namespace
{
struct ShowAnimations
{
    std::vector<Tween> tweens;
};

Tween Track(World& world, Tween t)
{
    auto& list = world.State<ShowAnimations>().tweens;
    // Finished tweens go first, so the list does not grow with every animation played.
    std::erase_if(list, [](const Tween& x) { return !x.IsActive(); });
    list.push_back(t);
    return t;
}

UIGroup& GroupOf(SceneObject& object)
{
    if (UIGroup* g = object.GetComponent<UIGroup>()) return *g;
    return *object.AddComponent<UIGroup>();
}
} // namespace

Tween UIAnim::PopIn(SceneObject& object, float seconds, float delay, float toScale)
{
    object.transform.SetLocalScale(Vector3{0.0f});
    Tween t = Tweens::Scale(object.transform, toScale, std::max(seconds, 0.0f))
                  .SetEase(Ease::OutBack)
                  .SetDelay(std::max(delay, 0.0f))
                  .SetUpdate(true);
    return Track(object.world(), t);
}

Tween UIAnim::FadeIn(SceneObject& object, float seconds, float delay)
{
    // Set at once rather than by the tween, so the object is already invisible while the delay
    // runs.
    GroupOf(object).alpha = 0.0f;
    return FadeTo(object, 1.0f, seconds, delay);
}

Tween UIAnim::FadeTo(SceneObject& object, float alpha, float seconds, float delay)
{
    UIGroup& group = GroupOf(object);
    // The tween may outlive the group, so both callbacks test this Ref: with the group gone,
    // reading gives 0 and writing does nothing.
    Ref<UIGroup> ref(&group);
    Tween t = Tweens::Fade(
                  &group, [ref] { return ref ? ref->alpha : 0.0f; },
                  [ref](float a)
                  {
                      if (ref) ref->alpha = a;
                  },
                  Clamp01(alpha), std::max(seconds, 0.0f))
                  .SetDelay(std::max(delay, 0.0f))
                  .SetUpdate(true);
    return Track(object.world(), t);
}

Tween UIAnim::FadeOut(SceneObject& object, float seconds, float delay, bool deactivate)
{
    Tween t = FadeTo(object, 0.0f, seconds, delay);
    if (deactivate)
    {
        Ref<SceneObject> ref(&object);
        t = t.OnComplete(
            [ref]
            {
                if (ref) ref->SetActive(false);
            });
    }
    return t;
}

int UIAnim::Running(World& world)
{
    // Null means no animation was ever tracked in this world.
    ShowAnimations* s = world.FindState<ShowAnimations>();
    if (!s) return 0;
    return static_cast<int>(
        std::count_if(s->tweens.begin(), s->tweens.end(), [](const Tween& t) { return t.IsActive(); }));
}
} // namespace sq
