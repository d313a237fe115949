/*
 * Turns calls on a handle into changes to the pooled record it names. Nearly all of them go
 * through Edit, which finds the record by slot and generation and does nothing when the system is
 * gone, the slot has been reused or the tween is dead. Setters that would alter the timing of a
 * sequence step are refused with a warning, because the sequence has already worked out that
 * step's place. Sequence building is passed on to the system, which decides whether the sequence
 * still takes steps.
 */
#include "platform/tween/Tween.h"

#include "platform/core/Log.h"
#include "platform/tween/TweenRecord.h"

namespace sq
{
template <class F> void Tween::Edit(F&& f) const
{
    // The lock keeps the system alive while f runs, including callbacks that f sets off.
    std::shared_ptr<Tweens> system = m_system.lock();
    if (!system) return;
    Tweens::Record* r = system->Find(m_slot, m_generation);
    if (r && r->alive) f(*system, *r);
}

namespace
{
bool Nested(const Tweens::Record& r, const char* what)
{
    // PlaceStep has already folded the step's delay and loops into its start and end, so a later
    // change would disagree with the timeline.
    if (r.parent < 0) return false;
    Log::Warning(std::string("A tween inside a sequence keeps its timing: ") + what + " ignored");
    return true;
}

TweenTarget TargetOf(const Tweens::Record& r)
{
    return r.object.Get() ? TweenTarget(r.object) : TweenTarget(r.component);
}

bool InCallback(const Tweens::Record& r)
{
    // Assigning a std::function while it runs would destroy the closure under the running code.
    if (r.callbackDepth == 0) return false;
    Log::Warning("A tween's callbacks cannot be replaced while one of them runs");
    return true;
}
} // namespace

bool Tween::IsActive() const
{
    bool active = false;
    // Edit checks the alive flag; the target is asked as well because a record outlives its target
    // until the system next notices.
    Edit([&](Tweens&, Tweens::Record& r) { active = Tweens::TargetAlive(r); });
    return active;
}

float Tween::Duration() const
{
    float seconds = 0.0f;
    Edit([&](Tweens&, Tweens::Record& r) { seconds = r.duration; });
    return seconds;
}

float Tween::Elapsed() const
{
    float seconds = 0.0f;
    Edit([&](Tweens&, Tweens::Record& r) { seconds = static_cast<float>(r.elapsed); });
    return seconds;
}

Tween Tween::SetEase(Ease ease) const
{
    // Allowed for sequence steps too, since an ease changes the values in between and not the
    // length.
    Edit([&](Tweens&, Tweens::Record& r) { r.ease = ease; });
    return *this;
}

Tween Tween::SetDelay(float seconds) const
{
    Edit(
        [&](Tweens&, Tweens::Record& r)
        {
            // Negative and NaN delays both fail the comparison and become 0.
            if (!Nested(r, "SetDelay")) r.delay = seconds > 0.0f ? seconds : 0.0f;
        });
    return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) const
{
    Edit(
        [&](Tweens&, Tweens::Record& r)
        {
            if (Nested(r, "SetLoops")) return;
            // Zero loops would give a tween no cycle to end in, so it counts as one; negative
            // counts stay endless.
            r.loops = loops == 0 ? 1 : loops;
            r.loopType = type;
        });
    return *this;
}

Tween Tween::SetUpdate(bool unscaled) const
{
    Edit(
        [&](Tweens&, Tweens::Record& r)
        {
            if (!Nested(r, "SetUpdate")) r.unscaled = unscaled;
        });
    return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const
{
    Edit(
        [&](Tweens&, Tweens::Record& r)
        {
            if (!InCallback(r)) r.onComplete = std::move(fn);
        });
    return *this;
}

Tween Tween::OnUpdate(std::function<void()> fn) const
{
    Edit(
        [&](Tweens&, Tweens::Record& r)
        {
            if (!InCallback(r)) r.onUpdate = std::move(fn);
        });
    return *this;
}

Tween Tween::Append(const Tween& step) const
{
    Edit([&](Tweens& s, Tweens::Record&) { s.PlaceStep(*this, step, Tweens::Placement::Append, 0.0f); });
    return *this;
}

Tween Tween::Join(const Tween& step) const
{
    Edit([&](Tweens& s, Tweens::Record&) { s.PlaceStep(*this, step, Tweens::Placement::Join, 0.0f); });
    return *this;
}

Tween Tween::Insert(float atSeconds, const Tween& step) const
{
    Edit([&](Tweens& s, Tweens::Record&) { s.PlaceStep(*this, step, Tweens::Placement::Insert, atSeconds); });
    return *this;
}

Tween Tween::AppendInterval(float seconds) const
{
    Edit(
        [&](Tweens& s, Tweens::Record&)
        {
            // Just the length grows. After a step at 0 to 0.5 and an interval of 0.2, Append
            // places at 0.7 while Join still places at 0.
            if (Tweens::Record* seq = s.BuildableSequence(*this))
                seq->duration += seconds > 0.0f ? seconds : 0.0f;
        });
    return *this;
}

Tween Tween::PrependInterval(float seconds) const
{
    Edit(
        [&](Tweens& s, Tweens::Record&)
        {
            Tweens::Record* seq = s.BuildableSequence(*this);
            // Written as a negated test so that NaN is refused along with zero and negative times.
            if (!seq || !(seconds > 0.0f)) return;
            for (Tweens::Record::Step& step : seq->steps)
            {
                step.start += seconds;
                step.end += seconds;
            }
            // lastStart moves with the steps, so a later Join still meets the last placed step.
            seq->lastStart += seconds;
            seq->duration += seconds;
        });
    return *this;
}

Tween Tween::AppendCallback(std::function<void()> fn) const
{
    Edit(
        [&](Tweens& s, Tweens::Record& r)
        {
            // Checked before the delayed call is made: if the sequence then refused it, the call
            // would stay a root tween and fire by itself.
            if (s.BuildableSequence(*this)) Append(Tweens::DelayedCall(TargetOf(r), 0.0f, std::move(fn)));
        });
    return *this;
}

Tween Tween::InsertCallback(float atSeconds, std::function<void()> fn) const
{
    Edit(
        [&](Tweens& s, Tweens::Record& r)
        {
            if (s.BuildableSequence(*this))
                Insert(atSeconds, Tweens::DelayedCall(TargetOf(r), 0.0f, std::move(fn)));
        });
    return *this;
}

void Tween::Kill(bool complete) const
{
    Edit([&](Tweens& s, Tweens::Record& r) { s.Kill(r, complete); });
}

bool Tween::operator==(const Tween& o) const
{
    // Neither handle precedes the other when both share an owner. This needs no lock, so it still
    // works once the system is gone, and two default handles compare equal.
    return m_slot == o.m_slot && m_generation == o.m_generation && !m_system.owner_before(o.m_system) &&
           !o.m_system.owner_before(m_system);
}
} // namespace sq
