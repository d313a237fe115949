#pragma once
// A handle to one tween. Copies refer to the same tween. Once the tween has completed, been killed
// or lost its target, the handle reads as inactive and ignores every call, so components keep
// handles across frames (a running scale tween, a fade to stop) without ever dangling.
//
// Every call returns a copy of the handle so that settings chain:
//     Tween t = Tweens::LocalMoveY(head, 0, 0.5f).SetEase(Ease::OutBack).SetDelay(0.3f).OnComplete(fn);
// Keep the result in a `Tween`, never a `Tween&`: the chain yields a temporary.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sq
{
class Tweens;
class World;

enum class LoopType
{
    Restart, // every cycle starts again from the start value
    Yoyo     // odd cycles run backwards
};

// What a tween is bound to. The tween is dropped, without callbacks, as soon as that object (or the
// component, or its object) is destroyed.
struct TweenTarget
{
    TweenTarget(SceneObject* object);
    TweenTarget(Component* component);
    TweenTarget(Transform& transform);
    TweenTarget(const Ref<SceneObject>& object) : TweenTarget(object.Get()) {}
    template <class T, class = std::enable_if_t<std::is_convertible_v<T*, Component*>>>
    TweenTarget(const Ref<T>& component) : TweenTarget(static_cast<Component*>(component.Get()))
    {
    }

    bool Alive() const;
    World* GetWorld() const;

    Ref<SceneObject> object;
    Ref<Component> component;
};

class Tween
{
public:
    Tween() = default;

    // Running or waiting for its delay; false once completed, killed or its target is gone.
    bool IsActive() const;
    // Seconds of one cycle (a sequence: its whole length).
    float Duration() const;
    // Seconds since the tween started, its delay included.
    float Elapsed() const;

    // Tweens default to OutQuad; sequences to Linear (their ease shapes the whole timeline).
    Tween SetEase(Ease ease) const;
    // Waits before starting; start values are read when the wait ends.
    Tween SetDelay(float seconds) const;
    // loops < 0 repeats forever; 1 plays once.
    Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // True: real time, unaffected by the time scale. False (the default): game time.
    Tween SetUpdate(bool unscaled) const;
    // Called once when the tween ends by itself or by Kill(true); never when its target dies.
    Tween OnComplete(std::function<void()> fn) const;
    // Called after every step that applied a value.
    Tween OnUpdate(std::function<void()> fn) const;

    // ---- sequences: steps are placed on the sequence's timeline while it is built (before its
    // first frame). A step's own delay becomes a gap before it; its loops must be finite.
    Tween Append(const Tween& step) const;                  // after everything so far
    Tween Join(const Tween& step) const;                    // together with the last placed step
    Tween Insert(float atSeconds, const Tween& step) const; // at a time on the timeline
    Tween AppendInterval(float seconds) const;
    Tween PrependInterval(float seconds) const;
    Tween AppendCallback(std::function<void()> fn) const;
    Tween InsertCallback(float atSeconds, std::function<void()> fn) const;

    // Stops the tween. complete = true first jumps to the end value and calls OnComplete (an endless
    // tween ends its current cycle). Steps inside a sequence are stopped with their sequence.
    void Kill(bool complete = false) const;

    bool operator==(const Tween& o) const;

private:
    friend class Tweens;
    Tween(std::weak_ptr<Tweens> system, uint32_t slot, uint32_t generation)
        : m_system(std::move(system)), m_slot(slot), m_generation(generation)
    {
    }
    // Runs f(system, record) if the tween is still alive.
    template <class F> void Edit(F&& f) const;

    std::weak_ptr<Tweens> m_system;
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;
};
} // namespace sq
