/*
 * Hurts the blob on contact and runs the obstacles' tweens. The contact handlers that do harm go
 * through KnockOff, which finds the blob with HitBlob and passes the collider on to it. Init
 * prepares block visibility and the looping patrol and spin sequences, and returns early when the
 * authored data is unusable. LocalPositionAhead repeats the patrol sequence's timing by hand, so
 * the two must change together.
 */
#include "elements/Obstacles.h"

#include "elements/ElementFeedback.h"
#include "elements/IElementHost.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/tween/Tweens.h"
#include "player/Blob.h"
#include "player/Character.h"

#include <algorithm>
#include <cmath>

using namespace sq;

SQ_REGISTER_COMPONENT(Obstacle)
SQ_REGISTER_COMPONENT(SimpleObstacle)
SQ_REGISTER_COMPONENT(BlockObstacle)
SQ_REGISTER_COMPONENT(BreakObstacle)
SQ_REGISTER_COMPONENT(PatrolObstacle)
SQ_REGISTER_COMPONENT(SpinObstacle)

Blob* HitBlob(IPlayerCollider& collider)
{
    // The part's own blob wins; the host's character is asked only when the part gives none. The
    // result is null when there is no host, no character or no blob, so callers must check it.
    if (Blob* blob = ElementFeedback::PartBlob(collider)) return blob;
    IElementHost* host = IElementHost::Current();
    Character* c = host ? host->GetCharacter() : nullptr;
    return c ? c->GetBlob() : nullptr;
}

Vector3 RandomTumble()
{
    // Rotation keeps the length of (1, 1, 1), about 1.73, so the result is between about 52 and
    // 154 long in a random direction. An identity rotation with k = 30 gives (30, 30, 30), which
    // the callers use as Euler angles.
    const Quaternion r = Random::Rotation();
    const int k = Random::RangeInclusive(30, 89);
    return Rotate(r, Vector3(1.0f)) * static_cast<float>(k);
}

namespace
{
void KnockOff(IPlayerCollider& collider)
{
    if (Blob* blob = HitBlob(collider)) blob->Decrease(collider);
}
} // namespace

void Obstacle::Init()
{
    Log::Error("Obstacle.Init is not implemented (" + Object()->Path() + ")");
}

void Obstacle::OnHit(IPlayerCollider&)
{
    Log::Error("Obstacle.OnHit is not implemented (" + Object()->Path() + ")");
}

void SimpleObstacle::OnHit(IPlayerCollider& collider)
{
    KnockOff(collider);
}

void BlockObstacle::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("blocks", blocks);
    v.Field("actives", actives);
    v.Field("colliders", colliders);
}

void BlockObstacle::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!blocks[i]) out.push_back({"blocks", "entry " + std::to_string(i) + " is not set"});
}

void BlockObstacle::LintAuthored(std::vector<AuthoredProblem>& out) const
{
    CheckAuthored(out);
    // Init copes with this mismatch by hiding every block, so it is reported here and not in
    // CheckAuthored.
    if (actives.size() != blocks.size())
        out.push_back({"actives", std::to_string(actives.size()) + " entries for " +
                                      std::to_string(blocks.size()) + " blocks; no block would show"});
}

void BlockObstacle::Init()
{
    // The loop below dereferences each entry of blocks without a check, so it must not run on
    // unusable data.
    if (!AuthoredDataUsable()) return;
    std::vector<TriggerVolume*> own;
    Object()->GetComponents(own);
    // Tops up the volumes to at least one per block: three blocks with one volume get two more.
    // Block i and volume i are then paired by index.
    while (own.size() < blocks.size())
        own.push_back(Object()->AddComponent<TriggerVolume>());
    colliders.assign(own.begin(), own.end());
    // A list of the wrong length is dropped whole, not padded: two flags for three blocks become
    // three false ones, and no block shows or hurts.
    if (actives.size() != blocks.size()) actives.assign(blocks.size(), false);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        blocks[i]->SetActive(actives[i]);
        colliders[i]->SetEnabled(actives[i]);
    }
}

void BlockObstacle::OnHit(IPlayerCollider& collider)
{
    if (Inert()) return;
    KnockOff(collider);
    ElementFeedback::Sound("hit-01", 1.0f);
}

void BreakObstacle::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("fragments", fragments);
}

void BreakObstacle::OnHit(IPlayerCollider& collider)
{
    // Volumes go off before the knock-off, so the wall hurts and scatters its fragments once.
    for (TriggerVolume* volume : Object()->GetComponentsInChildren<TriggerVolume>())
        if (volume->Enabled()) volume->SetEnabled(false);
    KnockOff(collider);
    for (const Ref<SceneObject>& ref : fragments)
    {
        SceneObject* fragment = ref.Get();
        if (!fragment) continue;
        // The landing point is in the parent's space at height 0, at most 5 units out: c = (0.6,
        // -0.8) with a = 5 gives (3, 0, -4). The jump takes 1 second; the shrinking waits 0.5 and
        // lasts 0.5, so the fragment vanishes just as it lands.
        const Vector2 c = Random::InsideUnitCircle();
        const float a = static_cast<float>(Random::RangeInclusive(3, 5));
        const float height = static_cast<float>(Random::RangeInclusive(2, 3));
        Transform& t = fragment->transform;
        Tweens::LocalJump(t, {c.x * a, 0.0f, c.y * a}, height, 1.0f);
        Tweens::LocalRotateEuler(t, RandomTumble(), 0.5f);
        Tweens::Scale(t, 0.0f, 0.5f).SetDelay(0.5f);
    }
}

void PatrolObstacle::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("start", start);
    v.Field("end", end);
    v.Field("time", time);
    v.Field("delay", delay);
    v.Field("ease", ease);
    v.Field("move", move);
    v.Field("random", random);
}

void PatrolObstacle::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    // Written as a negation so that NaN is reported as well as zero and negative times.
    if (!(time > 0.0f)) out.push_back({"time", "must be above 0 seconds"});
    if (!move) out.push_back({"move", "not set; nothing would move"});
}

void PatrolObstacle::Init()
{
    if (!AuthoredDataUsable()) return;
    Vector3 a = start, b = end;
    if (random)
    {
        // Shifts the wait by up to half a second and keeps it from going negative: 0.2 shifted by
        // -0.4 becomes 0. The result is stored in the field because LocalPositionAhead must use
        // the same delay as the sequence.
        delay += Random::Range(-0.5f, 0.5f);
        delay = std::max(delay, 0.0f);
        std::swap(a, b);
    }
    m_first = a;
    m_second = b;
    Transform& t = move->transform;
    t.SetLocalPosition(a);
    // One cycle is wait, go, wait, return, lasting 2 * (delay + time): the defaults 0.5 and 1 give
    // 3 seconds. It ends where it began, so restarting causes no jump.
    mySequence = Tweens::Sequence(move.Get())
                     .Append(Tweens::LocalMove(t, b, time).SetEase(ease).SetDelay(delay))
                     .Append(Tweens::LocalMove(t, a, time).SetEase(ease).SetDelay(delay))
                     .SetLoops(-1, LoopType::Restart)
                     .SetEase(ease);
}

// Predicts the position without touching the tween. With the defaults and linear ease, 4 seconds
// elapsed and 0.25 ahead give 4.25, which wraps to 1.25 in the 3 second cycle; that is (1.25 -
// 0.5) / 1 = 0.75 of the way from m_first to m_second. Looking back past the start is held at 0.
Vector3 PatrolObstacle::LocalPositionAhead(float secondsAhead) const
{
    if (!move) return Vector3(0.0f);
    const float length = mySequence.Duration();
    if (!mySequence.IsActive() || !(length > 0.0f) || !(time > 0.0f)) return move->transform.LocalPosition();
    // The sequence's ease bends the whole cycle's timeline; each leg's ease bends the leg.
    const double elapsed = std::max(0.0, static_cast<double>(mySequence.Elapsed()) + secondsAhead);
    const double cycle = std::fmod(elapsed, static_cast<double>(length));
    const float timeline = EaseValue(ease, static_cast<float>(cycle / length)) * length;
    // The phases end at delay, delay + time, 2 * delay + time and the cycle's end: 0.5, 1.5, 2 and
    // 3 with the defaults. The tests rely on this rising order.
    if (timeline < delay) return m_first;
    if (timeline < delay + time) return Lerp(m_first, m_second, EaseValue(ease, (timeline - delay) / time));
    if (timeline < 2.0f * delay + time) return m_second;
    return Lerp(m_second, m_first, EaseValue(ease, (timeline - 2.0f * delay - time) / time));
}

void PatrolObstacle::OnHit(IPlayerCollider& collider)
{
    if (Inert()) return;
    KnockOff(collider);
    ElementFeedback::Sound("hit-01", 1.0f);
}

void SpinObstacle::Fields(FieldVisitor& v)
{
    Element::Fields(v);
    v.Field("end", end);
    v.Field("time", time);
    v.Field("ease", ease);
    v.Field("move", move);
}

void SpinObstacle::CheckAuthored(std::vector<AuthoredProblem>& out) const
{
    if (!(time > 0.0f)) out.push_back({"time", "must be above 0 seconds"});
    if (!move) out.push_back({"move", "not set; nothing would turn"});
}

void SpinObstacle::Init()
{
    if (!AuthoredDataUsable()) return;
    // Each loop restarts from the starting rotation. The default end, 360 degrees about y, is the
    // same orientation as 0, so a part that starts unrotated shows no snap; other ends may.
    mySequence = Tweens::Sequence(move.Get())
                     .Append(Tweens::LocalRotateEuler(move->transform, end, time).SetEase(ease))
                     .SetLoops(-1, LoopType::Restart)
                     .SetEase(ease);
}

void SpinObstacle::OnHit(IPlayerCollider& collider)
{
    if (Inert()) return;
    KnockOff(collider);
    ElementFeedback::Sound("hit-01", 1.0f);
}
