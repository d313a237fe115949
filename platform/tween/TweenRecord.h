#pragma once
// Inside the tween system: one pooled record per tween, sequence or sequence step. Only Tweens.cpp
// and Tween.cpp include this.

#include "platform/tween/Tweens.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sq
{
enum class Tweens::Kind : uint8_t
{
    Callback, // a delayed call or a sequence callback: nothing but timing and OnComplete
    Sequence,
    Move,
    LocalMove,
    MoveAxis,
    LocalMoveAxis,
    LocalJump,
    Rotate,
    LocalRotate,
    RotateEuler,
    LocalRotateEuler,
    LocalScale,
    Float, // fades (start read through the getter) and float value tweens
    Vector,
    Colour
};

enum class Tweens::Placement : uint8_t
{
    Append,
    Join,
    Insert
};

struct Tweens::Record
{
    // A step on a sequence's timeline; [start, end] in sequence seconds.
    struct Step
    {
        uint32_t slot;
        float start;
        float end;
        bool reached; // the timeline has been at or past start since the last rewind
    };

    // What every step of every tween reads comes first, so that it shares as few cache lines as
    // can be; the rest is read when a tween starts, ends or is built.
    bool alive = false; // false once completed (roots), killed or its target died
    bool freed = true;
    bool started = false;   // past its delay, start values read
    bool completed = false; // at its end; for a step this resets when the timeline goes back
    bool unscaled = false;
    Kind kind = Kind::Callback;
    uint8_t axis = 0;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    int32_t callbackDepth = 0; // inside one of its own callbacks: they must not be replaced now
    int loops = 1;
    float duration = 0.0f;
    float delay = 0.0f;
    double elapsed = 0.0;
    int64_t parent = -1; // slot of the sequence that owns this step

    Ref<SceneObject> object;
    Ref<Component> component;

    Vector4 from{0.0f};
    Vector4 to{0.0f};
    std::function<void(float)> floatSetter;
    std::function<void()> onUpdate;

    uint32_t generation = 1;
    Quaternion fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Quaternion toRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float jumpHeight = 0.0f;

    std::function<float()> getter;
    std::function<void(const Vector3&)> vectorSetter;
    std::function<void(const Color&)> colorSetter;
    std::function<void()> onComplete;

    // sequences
    std::vector<Step> steps;
    float lastStart = 0.0f; // where Join places a step
    double timeline = 0.0;  // last applied position on the timeline
    int64_t loopIndex = 0;  // cycle of the last applied position
};
} // namespace sq
