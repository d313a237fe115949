/*
 * Creates, advances and frees the pooled records behind all tweens of a world. A factory fills a
 * record through Create and NewRecord; Step then advances each root once per frame, by
 * StepWithinCycle in the common case and by Goto otherwise, and both turn time into an eased
 * fraction and write the value. A sequence is a record whose value is a position on a timeline,
 * from which MoveSteps drives its steps through Goto again. Callbacks may start or kill tweens at
 * any point, so records die by a flag first and are freed only in the sweep that ends Step.
 */
#include "platform/tween/Tweens.h"

#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace sq
{
namespace
{
// Frame times summed in floats land a hair before or after a tween's end; within this the tween is
// at its end, so a 0.5 s move at 60 frames a second finishes on frame 30, not 31.
constexpr double TIME_TOLERANCE = 1e-5;

float NonNegative(float v)
{
    // Asking for v > 0 also catches NaN, for which each comparison is false.
    return v > 0.0f ? v : 0.0f;
} // NaN too

// The ends are returned as given because float arithmetic can miss them: from 1e8 to 1, b - a
// rounds to -1e8 and the sum would give 0 instead of 1.
template <class T> T LerpExact(const T& a, const T& b, float f)
{
    if (f == 1.0f) return b;
    if (f == 0.0f) return a;
    return a + (b - a) * f;
}

// Unclamped, so that back easing overshoots the turn too.
Quaternion RotationAt(const Quaternion& from, const Quaternion& to, float f)
{
    if (f == 1.0f) return to;
    if (f == 0.0f) return from;
    return SlerpUnclamped(from, to, f);
}

// Inline, unlike the member: every running tween asks before and after its step.
inline bool TargetLive(const Tweens::Record& r)
{
    // An object marked destroyed counts as gone even while the Ref still yields it. The object is
    // asked first, the component only when there is no object.
    if (SceneObject* o = r.object.Get()) return !o->Destroyed();
    if (Component* c = r.component.Get()) return c->Object() && !c->Object()->Destroyed();
    return false;
}

inline bool RecordLive(const Tweens::Record& r)
{
    return r.alive && TargetLive(r);
}

Vector3 V3(const Vector4& v)
{
    return {v.x, v.y, v.z};
}
Vector4 V4(const Vector3& v)
{
    return {v.x, v.y, v.z, 0.0f};
}
} // namespace

// ---------------------------------------------------------------- targets

TweenTarget::TweenTarget(SceneObject* o) : object(o) {}
TweenTarget::TweenTarget(Component* c) : component(c) {}
// A transform tween is bound to the owning object, which is why StartValues and Apply can use
// r.object for the transform kinds.
TweenTarget::TweenTarget(Transform& t) : object(t.Owner()) {}

bool TweenTarget::Alive() const
{
    if (SceneObject* o = object.Get()) return !o->Destroyed();
    if (Component* c = component.Get()) return c->Object() && !c->Object()->Destroyed();
    return false;
}

World* TweenTarget::GetWorld() const
{
    if (SceneObject* o = object.Get()) return &o->world();
    if (Component* c = component.Get()) return c->Object() ? &c->Object()->world() : nullptr;
    return nullptr;
}

// ---------------------------------------------------------------- system

Tweens::Tweens()
{
    m_blocks.reserve(16);
    AddBlock();
}

Tweens::Record& Tweens::At(uint32_t slot) const
{
    // With blocks of 100 records, slot 250 would be record 50 of block 2. Blocks are never moved
    // or dropped while the system lives, so a Record& stays valid when a callback starts more
    // tweens.
    return m_blocks[slot / BLOCK_RECORDS][slot % BLOCK_RECORDS];
}

void Tweens::AddBlock()
{
    m_blocks.push_back(std::make_unique<Record[]>(BLOCK_RECORDS));
    // Every record may be live, or freed in one step: neither list may grow then.
    const size_t capacity = m_blocks.size() * BLOCK_RECORDS;
    // Reserving here means that Free can push a slot without allocating in the middle of a sweep.
    m_order.reserve(capacity);
    m_free.reserve(capacity);
}

Tweens::~Tweens() = default;

Tweens& Tweens::Of(World& world)
{
    return world.tweens();
}

// On each refusal *out stays null and the handle is empty, so a factory must test the record
// pointer before filling it in.
Tween Tweens::Create(const TweenTarget& target, Kind kind, float seconds, Record** out)
{
    *out = nullptr;
    if (!target.object.RawUnchecked() && !target.component.RawUnchecked())
    {
        Log::Warning("Tween without a target is not started");
        return {};
    }
    // A target already being destroyed gets no tween, as if it had died with it.
    World* world = target.GetWorld();
    if (!world || !target.Alive()) return {};
    return Of(*world).NewRecord(target, kind, seconds, out);
}

Tween Tweens::NewRecord(const TweenTarget& target, Kind kind, float seconds, Record** out)
{
    uint32_t slot;
    // Freed slots are used before new ones; m_recordCount is the number of slots ever handed out,
    // not of live tweens.
    if (!m_free.empty())
    {
        slot = m_free.back();
        m_free.pop_back();
    }
    else
    {
        if (m_recordCount == m_blocks.size() * BLOCK_RECORDS) AddBlock();
        slot = m_recordCount++;
    }
    Record& r = At(slot);
    r.freed = false;
    r.alive = true;
    r.kind = kind;
    r.duration = NonNegative(seconds);
    r.ease = kind == Kind::Sequence ? Ease::Linear : Ease::OutQuad;
    r.object = target.object;
    r.component = target.component;
    // Appended last, so tweens step in the order they were made and, of two that write the same
    // property, the later one wins.
    m_order.push_back(slot);
    *out = &r;
    return Tween(weak_from_this(), slot, r.generation);
}

Tweens::Record* Tweens::Find(uint32_t slot, uint32_t generation) const
{
    // A default handle names slot 0 with generation 0, but records start at generation 1, so it
    // does not match the first tween.
    if (slot >= m_recordCount) return nullptr;
    Record* r = &At(slot);
    return !r->freed && r->generation == generation ? r : nullptr;
}

Tweens::Record* Tweens::Find(const Tween& handle) const
{
    std::shared_ptr<Tweens> system = handle.m_system.lock();
    // A handle from another world's system finds nothing here, so a sequence cannot take a step
    // from another world.
    return system.get() == this ? Find(handle.m_slot, handle.m_generation) : nullptr;
}

bool Tweens::TargetAlive(const Record& r)
{
    return TargetLive(r);
}

bool Tweens::Live(const Record& r)
{
    return RecordLive(r);
}

int Tweens::ActiveCount() const
{
    int n = 0;
    for (uint32_t slot : m_order)
    {
        const Record& r = At(slot);
        // A sequence counts as one tween; its steps are left out.
        if (r.parent < 0 && Live(r)) ++n;
    }
    return n;
}

int Tweens::FiniteActiveIn(const Scene* scene) const
{
    int n = 0;
    for (uint32_t slot : m_order)
    {
        const Record& r = At(slot);
        // Endless tweens are left out, since one of them would keep the count above zero until it
        // was killed.
        if (r.parent >= 0 || r.loops < 0 || !Live(r)) continue;
        const SceneObject* o = r.object ? r.object.Get() : (r.component ? r.component->Object() : nullptr);
        if (o && o->GetScene() == scene) ++n;
    }
    return n;
}

// ---------------------------------------------------------------- factories

Tween Tweens::TransformTween(Transform& transform, Kind kind, float seconds, const Vector4& to, uint8_t axis)
{
    Record* r = nullptr;
    Tween handle = Create(TweenTarget(transform), kind, seconds, &r);
    if (r)
    {
        // Only the end is stored now. The start is read by StartValues when the delay is over, so
        // the tween sets off from wherever the transform is then.
        r->to = to;
        r->axis = axis;
    }
    return handle;
}

Tween Tweens::Move(Transform& t, const Vector3& to, float s)
{
    return TransformTween(t, Kind::Move, s, V4(to));
}
Tween Tweens::MoveX(Transform& t, float to, float s)
{
    // The single target value sits in to.x whichever axis is meant; the last argument picks the
    // axis: 0 for x, 1 for y, 2 for z.
    return TransformTween(t, Kind::MoveAxis, s, {to, 0, 0, 0}, 0);
}
Tween Tweens::MoveY(Transform& t, float to, float s)
{
    return TransformTween(t, Kind::MoveAxis, s, {to, 0, 0, 0}, 1);
}
Tween Tweens::MoveZ(Transform& t, float to, float s)
{
    return TransformTween(t, Kind::MoveAxis, s, {to, 0, 0, 0}, 2);
}

Tween Tweens::LocalMove(Transform& t, const Vector3& to, float s)
{
    return TransformTween(t, Kind::LocalMove, s, V4(to));
}
Tween Tweens::LocalMoveX(Transform& t, float to, float s)
{
    return TransformTween(t, Kind::LocalMoveAxis, s, {to, 0, 0, 0}, 0);
}
Tween Tweens::LocalMoveY(Transform& t, float to, float s)
{
    return TransformTween(t, Kind::LocalMoveAxis, s, {to, 0, 0, 0}, 1);
}
Tween Tweens::LocalMoveZ(Transform& t, float to, float s)
{
    return TransformTween(t, Kind::LocalMoveAxis, s, {to, 0, 0, 0}, 2);
}

Tween Tweens::LocalJump(Transform& t, const Vector3& to, float height, float s)
{
    Record* r = nullptr;
    Tween handle = Create(TweenTarget(t), Kind::LocalJump, s, &r);
    if (r)
    {
        r->to = V4(to);
        r->jumpHeight = height;
    }
    return handle;
}

Tween Tweens::Rotate(Transform& t, const Quaternion& to, float s)
{
    Record* r = nullptr;
    Tween handle = Create(TweenTarget(t), Kind::Rotate, s, &r);
    // Normalised once here, so that the spherical interpolation gets a unit rotation each frame.
    if (r) r->toRotation = Normalize(to);
    return handle;
}

Tween Tweens::LocalRotate(Transform& t, const Quaternion& to, float s)
{
    Record* r = nullptr;
    Tween handle = Create(TweenTarget(t), Kind::LocalRotate, s, &r);
    if (r) r->toRotation = Normalize(to);
    return handle;
}

Tween Tweens::RotateEuler(Transform& t, const Vector3& toDegrees, float s)
{
    // The angles are interpolated as numbers, not as a rotation: from y 0 to y 360 the object
    // makes a whole turn, passing 180 at the middle, where Rotate would see two equal rotations.
    return TransformTween(t, Kind::RotateEuler, s, V4(toDegrees));
}
Tween Tweens::LocalRotateEuler(Transform& t, const Vector3& toDegrees, float s)
{
    return TransformTween(t, Kind::LocalRotateEuler, s, V4(toDegrees));
}
Tween Tweens::Scale(Transform& t, const Vector3& to, float s)
{
    return TransformTween(t, Kind::LocalScale, s, V4(to));
}
Tween Tweens::Scale(Transform& t, float uniform, float s)
{
    return TransformTween(t, Kind::LocalScale, s, {uniform, uniform, uniform, 0});
}

Tween Tweens::Fade(const TweenTarget& target, std::function<float()> getAlpha,
                   std::function<void(float)> setAlpha, float to, float seconds)
{
    Record* r = nullptr;
    Tween handle = Create(target, Kind::Float, seconds, &r);
    if (r)
    {
        // The getter is kept rather than called, so the fade starts from the alpha found when its
        // delay ends.
        r->getter = std::move(getAlpha);
        r->floatSetter = std::move(setAlpha);
        r->to.x = to;
    }
    return handle;
}

Tween Tweens::Value(const TweenTarget& target, float from, float to, float seconds,
                    std::function<void(float)> onValue)
{
    Record* r = nullptr;
    Tween handle = Create(target, Kind::Float, seconds, &r);
    if (r)
    {
        // With no getter set, StartValues leaves this start value alone.
        r->from.x = from;
        r->to.x = to;
        r->floatSetter = std::move(onValue);
    }
    return handle;
}

Tween Tweens::Value(const TweenTarget& target, const Vector3& from, const Vector3& to, float seconds,
                    std::function<void(const Vector3&)> onValue)
{
    Record* r = nullptr;
    Tween handle = Create(target, Kind::Vector, seconds, &r);
    if (r)
    {
        r->from = V4(from);
        r->to = V4(to);
        r->vectorSetter = std::move(onValue);
    }
    return handle;
}

Tween Tweens::Value(const TweenTarget& target, const Color& from, const Color& to, float seconds,
                    std::function<void(const Color&)> onValue)
{
    Record* r = nullptr;
    Tween handle = Create(target, Kind::Colour, seconds, &r);
    if (r)
    {
        // Channels travel as four plain numbers and are interpolated separately; a back ease can
        // push them past either colour.
        r->from = {from.r, from.g, from.b, from.a};
        r->to = {to.r, to.g, to.b, to.a};
        r->colorSetter = std::move(onValue);
    }
    return handle;
}

Tween Tweens::DelayedCall(const TweenTarget& target, float seconds, std::function<void()> fn, bool unscaled)
{
    Record* r = nullptr;
    Tween handle = Create(target, Kind::Callback, seconds, &r);
    if (r)
    {
        // The wait is the tween's duration and fn its completion. A target that dies in the
        // meantime therefore cancels the call, and Kill with complete set makes it at once.
        r->onComplete = std::move(fn);
        r->unscaled = unscaled;
    }
    return handle;
}

Tween Tweens::Sequence(const TweenTarget& target)
{
    Record* r = nullptr;
    // The length starts at 0 and grows as steps and intervals are placed.
    return Create(target, Kind::Sequence, 0.0f, &r);
}

int Tweens::Kill(const TweenTarget& target, bool complete)
{
    World* world = target.GetWorld();
    if (!world) return 0;
    Tweens& system = Of(*world);
    SceneObject* object = target.object.Get();
    Component* component = target.component.Get();
    int killed = 0;
    // Completion callbacks may start tweens; those are not this call's business.
    const size_t count = system.m_order.size();
    // Walked by index because a completion callback may append to m_order and make it reallocate.
    // It cannot shrink here, as only Step removes entries.
    for (size_t i = 0; i < count; ++i)
    {
        Record& r = system.At(system.m_order[i]);
        if (!r.alive || r.parent >= 0) continue;
        // An object matches tweens bound to the object itself, not those bound to one of its
        // components; a component matches just its own.
        const bool bound = object ? r.object.Get() == object : r.component.Get() == component;
        if (!bound) continue;
        system.Kill(r, complete);
        ++killed;
    }
    return killed;
}

void Tweens::Kill(Record& r, bool complete)
{
    // Also makes a Kill from the tween's own completion callback harmless, as a root is marked
    // dead before that call.
    if (!r.alive) return;
    if (r.parent >= 0)
    {
        Log::Warning("A tween inside a sequence stops only with its sequence");
        return;
    }
    if (complete && TargetAlive(r))
    {
        if (r.loops < 0)
        {
            // An endless tween completes the cycle it is in.
            const double local = std::max(0.0, r.elapsed - r.delay);
            // With duration 0.5, delay 0.2 and elapsed 1.5, local is 1.3 and two cycles are over,
            // so loops becomes 3 and the tween ends at 1.7. The cap of 1e9 keeps the cast within
            // int.
            const double cycles = r.duration > 0.0f ? std::floor(local / r.duration) : 0.0;
            r.loops = static_cast<int>(std::min(cycles, 1e9)) + 1;
        }
        // Goto cuts this huge time down to the tween's full length, starts the tween if it was
        // still waiting, and runs its completion callback.
        Goto(r, std::numeric_limits<double>::max());
    }
    MarkDead(r);
}

void Tweens::MarkDead(Record& r)
{
    // Nothing is released here, since a caller further up may still be using the record; the flag
    // makes Step sweep.
    m_sweep = true;
    r.alive = false;
    for (const Record::Step& s : r.steps)
        MarkDead(At(s.slot));
}

void Tweens::Free(uint32_t slot)
{
    Record& r = At(slot);
    // A step can be reached both through its sequence and through its own entry in m_order.
    if (r.freed) return;
    for (const Record::Step& s : r.steps)
        Free(s.slot);
    // Read before the record is destroyed. The higher number makes handles to the old tween miss
    // when the slot is used again.
    const uint32_t generation = r.generation + 1;
    std::vector<Record::Step> steps = std::move(r.steps);
    steps.clear();
    // Made afresh in place: cheaper than assigning a whole new record, and nothing is left over.
    r.~Record();
    new (&r) Record();
    // A new record begins at generation 1 and marked freed, so only the generation has to be put
    // back.
    r.generation = generation;
    r.steps = std::move(steps); // keeps its capacity for the next sequence
    m_free.push_back(slot);
}

// ---------------------------------------------------------------- sequences

Tweens::Record* Tweens::BuildableSequence(const Tween& handle) const
{
    Record* seq = Find(handle);
    if (!seq || !seq->alive) return nullptr;
    if (seq->kind != Kind::Sequence)
    {
        Log::Warning("Only a sequence takes steps, intervals and callbacks");
        return nullptr;
    }
    // Once started, its steps are already being played; once nested, the outer sequence has fixed
    // its start and end from the present length.
    if (seq->started || seq->parent >= 0)
    {
        Log::Warning("A sequence that has started or sits in another sequence takes no more steps");
        return nullptr;
    }
    return seq;
}

void Tweens::PlaceStep(const Tween& seqHandle, const Tween& stepHandle, Placement where, float atSeconds)
{
    Record* seq = BuildableSequence(seqHandle);
    if (!seq) return;
    Record* step = Find(stepHandle);
    if (!step || !step->alive) return;
    // The elapsed test catches a tween that has not started but has already spent part of its
    // delay.
    if (step == seq || step->parent >= 0 || step->started || step->elapsed > 0.0)
    {
        Log::Warning("A sequence step must be a tween that has not run and is in no other sequence");
        return;
    }
    if (step->loops < 0)
    {
        Log::Warning("An endless tween plays once inside a sequence");
        // The end below is computed from the loop count, and a negative count would put it before
        // the start.
        step->loops = 1;
    }
    // Append a 0.5 s step to an empty sequence: it runs 0 to 0.5. Join one of 0.4 s with a delay
    // of 0.2: it runs 0.2 to 0.6 and the length becomes 0.6. A further Join starts at 0.2, an
    // Append at 0.6.
    const float base = where == Placement::Append ? seq->duration
                       : where == Placement::Join ? seq->lastStart
                                                  : NonNegative(atSeconds);
    const float start = base + step->delay;
    const float end = start + step->duration * static_cast<float>(step->loops);
    // The delay is part of start now; left in place, Goto would wait for it a second time.
    step->delay = 0.0f;
    step->parent = seqHandle.m_slot;
    m_sweep = true; // the step leaves the roots
    seq->steps.push_back({stepHandle.m_slot, start, end, false});
    seq->lastStart = start;
    // A short step joined or inserted early does not shorten the sequence.
    seq->duration = std::max(seq->duration, end);
}

// ---------------------------------------------------------------- stepping

// The step of nearly every running tween: started, in its one cycle, not a sequence, and short
// of its end after this frame. It does what Goto does in that case, without Goto's other cases,
// and is false (nothing done) in every other case.
inline bool Tweens::StepWithinCycle(Record& r, double elapsed)
{
    // A tween that has not started must go through Goto, which reads its start values.
    if (!r.started || r.loops != 1 || r.kind == Kind::Sequence || !(r.duration > 0.0f)) return false;
    const double length = r.duration;
    const double full = r.delay + length * r.loops;
    // Written so that NaN is refused too. The last test matters when SetDelay has raised the delay
    // of a tween already under way.
    if (!(elapsed > 0.0) || elapsed >= full - TIME_TOLERANCE || elapsed < r.delay - TIME_TOLERANCE)
        return false;
    r.elapsed = elapsed;
    const double local = std::max(0.0, elapsed - r.delay);
    // At 0.25 s of a 0.5 s tween the time fraction is 0.5, which OutQuad turns into 0.75: a move
    // from 0 to 2 stands at 1.5.
    const float f = EaseValue(r.ease, static_cast<float>(local / length));
    // Raised around the setter and OnUpdate, so that neither can replace a callback of this tween
    // while it runs.
    ++r.callbackDepth;
    if (r.kind == Kind::Float)
    {
        if (r.floatSetter) r.floatSetter(LerpExact(r.from.x, r.to.x, f));
    }
    else
        Apply(r, f);
    // The setter may have killed the tween or destroyed its target, and then OnUpdate must not
    // follow.
    if (r.onUpdate && RecordLive(r)) r.onUpdate();
    --r.callbackDepth;
    r.completed = false;
    return true;
}

void Tweens::Step(World& world)
{
    const double scaled = world.time.deltaTime;
    const double real = world.time.unscaledDeltaTime;
    // Tweens started from callbacks during this loop land past `count` and wait for the next frame.
    const size_t count = m_order.size();
    // Taken before any callback runs, so that a destruction during the loop shows as a changed
    // version.
    const uint64_t tree = world.TreeVersion();
    for (size_t i = 0; i < count; ++i)
    {
        Record& r = At(m_order[i]);
        // Steps are skipped because their sequence moves them, on its own clock.
        if (!r.alive || r.parent >= 0) continue;
        if (!TargetLive(r))
        {
            // The target died since the last frame: the tween goes without OnUpdate or OnComplete.
            MarkDead(r);
            continue;
        }
        try
        {
            const double elapsed = r.elapsed + (r.unscaled ? real : scaled);
            if (!StepWithinCycle(r, elapsed)) Goto(r, elapsed);
        }
        catch (...)
        {
            // A tween whose callback threw ends here, so it cannot throw again every frame.
            std::exception_ptr error = std::current_exception();
            // The exception jumped over the decrement that pairs with the raised depth.
            r.callbackDepth = 0;
            MarkDead(r);
            if (Component* c = r.component.Get())
                world.ReportFault(c, EngineCall::Tween, error);
            else
                world.ReportFault(r.object.Get(), EngineCall::Tween, error);
        }
    }

    // Every root was live when it stepped; with no tween marked dead or made a step since, and
    // no object or component destroyed (which changes the tree version), every one still is.
    if (!m_sweep && world.TreeVersion() == tree) return;
    m_sweep = false;
    // Records are freed only here, never while callbacks may still hold on to them.
    size_t kept = 0;
    // Survivors are moved down in place, which keeps the stepping order; kept never passes i.
    for (size_t i = 0; i < m_order.size(); ++i)
    {
        const uint32_t slot = m_order[i];
        Record& r = At(slot);
        // The freed flag is needed beside the parent test: Free resets parent to -1, so a step
        // freed with its sequence earlier in this pass would otherwise look like a root.
        if (r.freed || r.parent >= 0) continue; // sequence steps are owned, and freed, by their sequence
        if (!RecordLive(r))
        {
            Free(slot);
            continue;
        }
        m_order[kept++] = slot;
    }
    m_order.resize(kept);
}

// Puts a tween at an absolute time, counted from its start with the delay included. Step passes
// the new elapsed time, MoveSteps the time within a step, and Kill a time beyond any end. Times
// may go backwards for steps, so the value is computed afresh from the time and not added up.
void Tweens::Goto(Record& r, double elapsed)
{
    const bool endless = r.loops < 0;
    const double length = r.duration;
    const double full = endless ? std::numeric_limits<double>::infinity() : r.delay + length * r.loops;
    // Negative times and NaN become 0.
    if (!(elapsed > 0.0)) elapsed = 0.0;
    // Within the tolerance the time snaps to the exact end: 0.499995 of a 0.5 s tween becomes 0.5.
    if (elapsed >= full - TIME_TOLERANCE) elapsed = full;
    r.elapsed = elapsed;
    // Still waiting: the time is kept, but no value is read or written.
    if (elapsed < r.delay - TIME_TOLERANCE) return;
    if (!r.started)
    {
        r.started = true;
        StartValues(r);
        // Reading the start may run the caller's getter, which can kill the tween or destroy the
        // target that the code below uses.
        if (!Live(r)) return;
    }

    const bool done = elapsed >= full;
    int64_t loop = 0;
    double position = length;
    if (done)
        loop = r.loops - 1;
    else if (length > 0.0)
    {
        const double local = std::max(0.0, elapsed - r.delay);
        // One cycle that is not done is short of its end by more than the tolerance: its first.
        loop = r.loops == 1 ? 0 : static_cast<int64_t>(std::floor(local / length));
        position = local - static_cast<double>(loop) * length;
    }
    // A Yoyo of length 0.5 with 4 loops, at 0.8: loop 1, position 0.3, backward, so leg is 0.2 and
    // t is 0.4. When done, loop is 3 and position 0.5, so t is 0 and the tween rests on its start
    // value.
    const bool backward = r.loopType == LoopType::Yoyo && (loop & 1) != 0;
    const double leg = backward ? length - position : position;
    // A tween without length stands at its end value at once, or at its start value if its last
    // cycle runs backward.
    const float t = length > 0.0 ? static_cast<float>(leg / length) : (backward ? 0.0f : 1.0f);
    // The ease sees the mirrored time, so a backward cycle retraces the forward curve. For a
    // sequence, f times its length is the place on the timeline.
    const float f = EaseValue(r.ease, t);

    ++r.callbackDepth;
    if (r.kind == Kind::Float)
    {
        // The commonest kind by far (fades, counters), and the one that needs no transform.
        if (r.floatSetter) r.floatSetter(LerpExact(r.from.x, r.to.x, f));
    }
    else if (r.kind == Kind::Sequence)
        MoveSequence(r, loop, static_cast<double>(f) * length);
    else
        Apply(r, f);
    if (r.onUpdate && RecordLive(r)) r.onUpdate();
    --r.callbackDepth;

    if (!done)
    {
        // Set even when a callback killed the tween or its target: a dead record's flag is never
        // read again, and one check fewer is the saving of every running tween's step.
        r.completed = false;
        return;
    }
    // A callback above may have killed the tween; a killed one must not report completion.
    if (!RecordLive(r)) return;
    // A step can be sent to its end more than once. Its OnComplete runs again only after the
    // timeline has moved back from that end.
    if (r.completed) return;
    r.completed = true;
    if (r.parent < 0)
    {
        // A root ends here: its handle reads inactive inside its own completion callback.
        MarkDead(r);
        // Moved to a local, so the function outlives its own call whatever becomes of the record.
        std::function<void()> fn = std::move(r.onComplete);
        r.onComplete = nullptr;
        if (fn) fn();
    }
    else if (r.onComplete)
    {
        // A step's function stays in the record, since another cycle of the sequence may need it,
        // and so must be guarded against replacement.
        ++r.callbackDepth;
        r.onComplete();
        --r.callbackDepth;
    }
}

void Tweens::MoveSequence(Record& seq, int64_t loop, double timeline)
{
    // Entering another cycle first plays the old one out, so that steps near its end still reach
    // their last value and their OnComplete.
    if (loop != seq.loopIndex)
    {
        // Finish the cycle that was running; cycles skipped by a very long frame are not replayed.
        const bool wasBackward = seq.loopType == LoopType::Yoyo && (seq.loopIndex & 1) != 0;
        // A cycle running backward ends at 0, a forward one at the full length.
        MoveSteps(seq, wasBackward ? 0.0 : seq.duration);
        if (!Live(seq)) return;
        // Restart puts the steps back at their start values. Yoyo needs no rewind, because the
        // next cycle sets off from where this one ended.
        if (seq.loopType == LoopType::Restart)
        {
            RewindSteps(seq);
            if (!Live(seq)) return;
        }
        seq.loopIndex = loop;
    }
    MoveSteps(seq, timeline);
}

void Tweens::MoveSteps(Record& seq, double timeline)
{
    // Going back, the steps are visited last to first, so where two steps share a property the
    // earlier one writes last.
    const bool forward = timeline >= seq.timeline;
    seq.timeline = timeline;
    const size_t n = seq.steps.size();
    for (size_t k = 0; k < n; ++k)
    {
        // This reference and the count n hold through callbacks, because a started sequence
        // refuses new steps.
        Record::Step& s = seq.steps[forward ? k : n - 1 - k];
        Record& step = At(s.slot);
        if (!step.alive) continue;
        if (!TargetAlive(step))
        {
            MarkDead(step); // a step whose target died drops out; the rest play on
            continue;
        }
        if (timeline >= s.start)
        {
            // For a step from 0.5 to 1.0, timeline 0.7 gives local 0.2, and 1.3 gives 0.5, the
            // step's own length.
            const double local = std::min(timeline - s.start, static_cast<double>(s.end - s.start));
            // The reached flag lets a step without length run: its local time is 0, the same as
            // its untouched elapsed, so the second test alone would skip a callback. That second
            // test spares steps whose time has not changed.
            if (!s.reached || local != step.elapsed)
            {
                s.reached = true;
                Goto(step, local);
            }
        }
        else if (s.reached)
        {
            s.reached = false;
            // The timeline went back past the step's start, so the start value is restored and the
            // step may complete again.
            Rewind(step);
        }
        // A step's callback may have killed the sequence, and its remaining steps must then stay
        // as they are.
        if (!Live(seq)) return;
    }
}

void Tweens::Rewind(Record& r)
{
    // Without start values there is nothing to go back to. A rewound step stays started, so later
    // cycles reuse the same start values and do not read them again.
    if (!r.started) return;
    r.elapsed = 0.0;
    r.completed = false;
    if (r.kind == Kind::Sequence)
    {
        RewindSteps(r);
        r.loopIndex = 0;
    }
    else if (r.kind != Kind::Callback)
    {
        ++r.callbackDepth;
        // Writes the start value without calling OnUpdate or OnComplete.
        Apply(r, 0.0f);
        --r.callbackDepth;
    }
}

void Tweens::RewindSteps(Record& seq)
{
    // Last step first, so that steps on the same property leave the first one's start value.
    for (size_t k = seq.steps.size(); k-- > 0;)
    {
        // If the first step moves 0 to 1 and the second 1 to 3, undoing the second leaves 1 and
        // then the first leaves 0; the other order would end on 1.
        Record::Step& s = seq.steps[k];
        if (!s.reached) continue;
        // Cleared before the rewind, so the next forward pass runs the step again even if it has
        // no length.
        s.reached = false;
        Record& step = At(s.slot);
        if (Live(step)) Rewind(step);
        // The rewind may run the caller's setters, which can end the sequence.
        if (!Live(seq)) return;
    }
    seq.timeline = 0.0;
}

// ---------------------------------------------------------------- values

void Tweens::StartValues(Record& r)
{
    // Null for a tween bound to a component. The kinds that use it are made from a Transform, and
    // callers check that the target is live first.
    SceneObject* object = r.object.Get();
    switch (r.kind)
    {
    case Kind::Move:
        r.from = V4(object->transform.Position());
        break;
    case Kind::LocalMove:
    case Kind::LocalJump:
        r.from = V4(object->transform.LocalPosition());
        break;
    case Kind::MoveAxis:
        // An axis tween keeps its start in from.x, beside its target in to.x.
        r.from.x = object->transform.Position()[r.axis];
        break;
    case Kind::LocalMoveAxis:
        r.from.x = object->transform.LocalPosition()[r.axis];
        break;
    case Kind::Rotate:
        r.fromRotation = object->transform.Rotation();
        break;
    case Kind::LocalRotate:
        r.fromRotation = object->transform.LocalRotation();
        break;
    case Kind::RotateEuler:
        // These angles are the start of a plain per-angle interpolation, so the way turned depends
        // on the numbers the transform reports here.
        r.from = V4(object->transform.EulerAngles());
        break;
    case Kind::LocalRotateEuler:
        r.from = V4(object->transform.LocalEulerAngles());
        break;
    case Kind::LocalScale:
        r.from = V4(object->transform.LocalScale());
        break;
    case Kind::Float:
        if (r.getter)
        {
            // The getter is the caller's code, so it counts as a callback and cannot replace this
            // tween's callbacks.
            ++r.callbackDepth;
            r.from.x = r.getter();
            --r.callbackDepth;
        }
        break;
    // Callbacks and sequences have no value of their own; vector and colour tweens were given
    // their start on creation.
    case Kind::Callback:
    case Kind::Sequence:
    case Kind::Vector:
    case Kind::Colour:
        break;
    }
}

// Writes the value for an eased fraction, which may lie outside 0 to 1 with the back eases. The
// target must be live, as the transform kinds use the object without a test.
void Tweens::Apply(Record& r, float f)
{
    SceneObject* object = r.object.Get();
    switch (r.kind)
    {
    case Kind::Move:
        object->transform.SetPosition(LerpExact(V3(r.from), V3(r.to), f));
        break;
    case Kind::LocalMove:
        object->transform.SetLocalPosition(LerpExact(V3(r.from), V3(r.to), f));
        break;
    case Kind::MoveAxis:
    {
        // The position is read again each time and just one axis changed, so an x tween and a y
        // tween can run on one object together.
        Vector3 p = object->transform.Position();
        p[r.axis] = LerpExact(r.from.x, r.to.x, f);
        object->transform.SetPosition(p);
        break;
    }
    case Kind::LocalMoveAxis:
    {
        Vector3 p = object->transform.LocalPosition();
        p[r.axis] = LerpExact(r.from.x, r.to.x, f);
        object->transform.SetLocalPosition(p);
        break;
    }
    case Kind::LocalJump:
    {
        // The height is a parabola over the eased time: 0 at both ends, `jumpHeight` at the middle.
        Vector3 p = LerpExact(V3(r.from), V3(r.to), f);
        // With height 2 the lift is 1.5 at f = 0.25 and 2 at f = 0.5. The top comes where the
        // eased fraction is one half, which under OutQuad is before half the time; past f = 1 the
        // lift turns negative.
        p.y += r.jumpHeight * 4.0f * f * (1.0f - f);
        object->transform.SetLocalPosition(p);
        break;
    }
    case Kind::Rotate:
        object->transform.SetRotation(RotationAt(r.fromRotation, r.toRotation, f));
        break;
    case Kind::LocalRotate:
        object->transform.SetLocalRotation(RotationAt(r.fromRotation, r.toRotation, f));
        break;
    case Kind::RotateEuler:
        // Angles are interpolated first and then made into a rotation, which is what allows turns
        // of 180 degrees and more.
        object->transform.SetRotation(Euler(LerpExact(V3(r.from), V3(r.to), f)));
        break;
    case Kind::LocalRotateEuler:
        object->transform.SetLocalRotation(Euler(LerpExact(V3(r.from), V3(r.to), f)));
        break;
    case Kind::LocalScale:
        object->transform.SetLocalScale(LerpExact(V3(r.from), V3(r.to), f));
        break;
    case Kind::Float:
        // Reached when a step is rewound; ordinary stepping handles this kind before it would call
        // Apply.
        if (r.floatSetter) r.floatSetter(LerpExact(r.from.x, r.to.x, f));
        break;
    case Kind::Vector:
        if (r.vectorSetter) r.vectorSetter(LerpExact(V3(r.from), V3(r.to), f));
        break;
    case Kind::Colour:
        if (r.colorSetter)
        {
            const Vector4 c = LerpExact(r.from, r.to, f);
            r.colorSetter(Color{c.x, c.y, c.z, c.w});
        }
        break;
    // A callback has nothing but its completion, which Goto runs, and a sequence is moved by
    // MoveSequence.
    case Kind::Callback:
    case Kind::Sequence:
        break;
    }
}
} // namespace sq
