/*
 * Pools copies of an icon, scatters them and sends them to a target with staggered tweens. Awake
 * fills the pool, and each Collect flies the same icons again with one flight time, measured as it
 * starts. Progress and the end are reported both to the caller's functions and to the component's
 * events.
 */
#include "screens/CollectAnimation.h"

#include "platform/core/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UICanvas.h"

#include <algorithm>

using namespace sq;

SQ_REGISTER_COMPONENT(CollectAnimation)

void CollectAnimation::Fields(FieldVisitor& v)
{
    v.Field("target", target);
    v.Field("amount", amount);
    v.Field("radius", radius);
    v.Field("autoStart", autoStart);
    v.Field("moveSpeed", moveSpeed);
    v.Field("delay", delay);
}

// The first child becomes a hidden template that is copied but not flown itself. With no child the
// pool stays empty, and a negative amount counts as zero.
void CollectAnimation::Awake()
{
    if (transform().ChildCount() == 0) return;
    SceneObject* icon = transform().GetChild(0)->Owner();
    icon->SetActive(false);
    icons.clear();
    for (int i = 0; i < std::max(0, amount); ++i)
    {
        SceneObject* copy = world().Instantiate(*icon, &transform(), false);
        copy->SetActive(false);
        icons.emplace_back(copy);
    }
}

void CollectAnimation::OnEnable()
{
    if (!autoStart) return;
    if (delay > 0.0f)
    {
        Ref<CollectAnimation> self(this);
        Tweens::DelayedCall(
            Object(), delay,
            [self]
            {
                if (self) self->Collect({}, {}, self->moveSpeed);
            },
            true);
    }
    else
        Collect({}, {}, moveSpeed);
}

// The canvas scale turns pixels into UI metres: at scale 2 a metre is 200 pixels, so 1000 pixels
// at speed 5 take 1 second. The negated test also catches a NaN speed, which gives 0 like a
// missing target.
float CollectAnimation::TravelSeconds(float speed) const
{
    if (!target || !(speed > 0.0f)) return 0.0f;
    UICanvas* canvas = UICanvas::RootOf(*Object());
    const float pixelsPerMetre = (canvas ? canvas->ScaleFactor() : 1.0f) * CANVAS_UNITS_PER_METRE;
    return Distance(transform().Position(), target->transform.Position()) / pixelsPerMetre / speed;
}

void CollectAnimation::Collect(std::function<void()> onComplete, std::function<void(float)> onStep,
                               float speed)
{
    const float travel = TravelSeconds(speed);
    const Vector3 to = target ? target->transform.Position() : transform().Position();
    const int n = static_cast<int>(icons.size());
    Ref<CollectAnimation> self(this);
    m_running = true;
    for (int i = 0; i < n; ++i)
    {
        SceneObject* icon = icons[static_cast<size_t>(i)].Get();
        if (!icon) continue;
        // Tweens left from an earlier burst would pull the reused icon against the new ones.
        Tweens::Kill(icon->transform);
        icon->SetActive(true);
        icon->transform.SetLocalPosition(VEC3_ZERO);
        Tweens::LocalMove(icon->transform, Random::InsideUnitSphere() * radius, EXPLODE_TIME);
        // Icons leave once the burst's 0.6 s is over, 0.08 s apart: icon 3 sets off at 0.84 s.
        const float p = Fraction(i, n);
        Ref<SceneObject> ref(icon);
        Tweens::Move(icon->transform, to, travel)
            .SetDelay(EXPLODE_TIME + ARRIVAL_SPACING * static_cast<float>(i))
            .OnComplete(
                [self, ref, p, onStep]
                {
                    if (onStep) onStep(p);
                    if (self) self->stepEvent.Invoke(p);
                    if (ref) ref->SetActive(false);
                });
    }
    // The end has its own timer, not tied to an arrival: ten icons give the travel time plus 0.6 s
    // plus 0.5 s. It runs with an empty pool too.
    Tweens::DelayedCall(
        Object(), travel + EXPLODE_TIME + COMPLETE_SPACING * static_cast<float>(n),
        [self, onComplete]
        {
            // Cleared first so that a callback asking Running() gets false. The component is
            // tested again after onComplete, which may have destroyed it.
            if (self) self->m_running = false;
            if (onComplete) onComplete();
            if (self) self->completeEvent.Invoke();
        },
        true);
}
