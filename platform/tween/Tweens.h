#pragma once
// The tween facility: small steppers owned by the world, each bound to a target and stepped once per
// frame (after routines, before LateUpdate) on game time or, if asked, real time. A tween keeps
// running while its target is inactive and is dropped, without callbacks, once the target is destroyed.
//
// Start values are read when a tween starts (after its delay), so a delayed move starts from
// wherever its target is when the wait ends. A tween created before the world's frame hook runs gets that
// frame's time; one created inside a tween callback starts on the next frame. Single-axis moves write only
// their axis, so tweens on different axes of one transform run side by side.
//
// Sequences are timelines: a step that finishes mid-frame hands the rest of the frame to the steps
// after it. A restarting loop puts every step back to its start value, in reverse order, before
// the next cycle.
//
// Records live in a pool that is reused; stepping allocates nothing.

#include "platform/scene/FrameHook.h"
#include "platform/tween/Tween.h"

#include <functional>
#include <memory>
#include <vector>

namespace sq
{
class Tweens final : public FrameHook, public std::enable_shared_from_this<Tweens>
{
public:
    Tweens();
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // The world's tween system.
    static Tweens& Of(World& world);

    // ---- transform tweens; the target is the transform's object
    static Tween Move(Transform& transform, const Vector3& to, float seconds);
    static Tween MoveX(Transform& transform, float to, float seconds);
    static Tween MoveY(Transform& transform, float to, float seconds);
    static Tween MoveZ(Transform& transform, float to, float seconds);
    static Tween LocalMove(Transform& transform, const Vector3& to, float seconds);
    static Tween LocalMoveX(Transform& transform, float to, float seconds);
    static Tween LocalMoveY(Transform& transform, float to, float seconds);
    static Tween LocalMoveZ(Transform& transform, float to, float seconds);
    // One hop to a local position, `height` above the straight path at mid-flight.
    static Tween LocalJump(Transform& transform, const Vector3& to, float height, float seconds);
    // The shortest way round (spherical interpolation).
    static Tween Rotate(Transform& transform, const Quaternion& to, float seconds);
    static Tween LocalRotate(Transform& transform, const Quaternion& to, float seconds);
    // Interpolates Euler angles in degrees from the current ones, so turns beyond 360 degrees happen:
    // (0, 360, 0) from rest is one full turn.
    static Tween RotateEuler(Transform& transform, const Vector3& toDegrees, float seconds);
    static Tween LocalRotateEuler(Transform& transform, const Vector3& toDegrees, float seconds);
    static Tween Scale(Transform& transform, const Vector3& to, float seconds);
    static Tween Scale(Transform& transform, float uniform, float seconds);

    // ---- property and value tweens
    // An alpha (or any float) reached through a getter and a setter: UI groups, pictures, materials.
    static Tween Fade(const TweenTarget& target, std::function<float()> getAlpha,
                      std::function<void(float)> setAlpha, float to, float seconds);
    static Tween Value(const TweenTarget& target, float from, float to, float seconds,
                       std::function<void(float)> onValue);
    static Tween Value(const TweenTarget& target, const Vector3& from, const Vector3& to, float seconds,
                       std::function<void(const Vector3&)> onValue);
    static Tween Value(const TweenTarget& target, const Color& from, const Color& to, float seconds,
                       std::function<void(const Color&)> onValue);

    // ---- timing
    // Calls fn after `seconds` of game time (or real time when unscaled).
    static Tween DelayedCall(const TweenTarget& target, float seconds, std::function<void()> fn,
                             bool unscaled = false);
    // An empty sequence to fill with Append, Join, Insert, intervals and callbacks.
    static Tween Sequence(const TweenTarget& target);

    // Kills every tween bound to the target (sequences by their own target); returns how many.
    static int Kill(const TweenTarget& target, bool complete = false);

    // Tweens that are running or waiting for their delay, sequences counted once.
    int ActiveCount() const;
    // Of those, the ones that will end by themselves (no endless loop) and are bound to an object of
    // this scene: a screen has settled when none is left.
    int FiniteActiveIn(const Scene* scene) const;

    // Records made so far, running or free: the pool's size.
    size_t RecordCount() const { return m_recordCount; }

    // The world's frame hook.
    void Step(World& world) override;

    // Internal, defined in TweenRecord.h.
    struct Record;
    enum class Kind : uint8_t;
    enum class Placement : uint8_t;

private:
    friend class Tween;

    static Tween Create(const TweenTarget& target, Kind kind, float seconds, Record** out);
    static Tween TransformTween(Transform& transform, Kind kind, float seconds, const Vector4& to,
                                uint8_t axis = 0);
    Tween NewRecord(const TweenTarget& target, Kind kind, float seconds, Record** out);
    Record* Find(uint32_t slot, uint32_t generation) const;
    Record* Find(const Tween& handle) const;
    Record* BuildableSequence(const Tween& handle) const;
    static bool TargetAlive(const Record& r);
    static bool Live(const Record& r);
    bool StepWithinCycle(Record& r, double elapsed);
    void Goto(Record& r, double elapsed);
    void MoveSequence(Record& seq, int64_t loop, double timeline);
    void MoveSteps(Record& seq, double timeline);
    void Rewind(Record& r);
    void RewindSteps(Record& seq);
    void StartValues(Record& r);
    void Apply(Record& r, float f);
    void MarkDead(Record& r);
    void Free(uint32_t slot);
    void Kill(Record& r, bool complete);
    void PlaceStep(const Tween& seq, const Tween& step, Placement where, float atSeconds);

    // Records live in blocks that never move, so a record stays put while callbacks start new
    // tweens; the first block is made with the system, so the first tweens of a world allocate
    // nothing.
    static constexpr uint32_t BLOCK_RECORDS = 128;
    Record& At(uint32_t slot) const;
    void AddBlock();

    std::vector<std::unique_ptr<Record[]>> m_blocks;
    uint32_t m_recordCount = 0;
    std::vector<uint32_t> m_order; // roots in creation order
    std::vector<uint32_t> m_free;
    // A record may have died or become a step since the last sweep of m_order. A target's death
    // shows as a change of the world's tree version instead.
    bool m_sweep = true;
};
} // namespace sq
