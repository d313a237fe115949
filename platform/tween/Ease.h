#pragma once
// Easing curves for tweens: Penner's equations with the usual back overshoot of 1.70158.

namespace sq
{
enum class Ease
{
    Linear,
    OutQuad,
    OutBack,
    InOutBack
};

constexpr float EASE_BACK_OVERSHOOT = 1.70158f;

// The eased fraction for a time fraction t; t is clamped to [0, 1] and the ends map exactly to 0 and 1.
// The back curves leave [0, 1] in between.
float EaseValue(Ease ease, float t);
} // namespace sq
