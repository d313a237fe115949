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
// The back curves leave [0, 1] in between. Inline: every running tween calls it every frame.
inline float EaseValue(Ease ease, float t)
{
    // Exact ends, so that a tween lands on its end value and a restart begins on its start value.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float s = EASE_BACK_OVERSHOOT;
    switch (ease)
    {
    case Ease::Linear:
        return t;
    case Ease::OutQuad:
        return -t * (t - 2.0f);
    case Ease::OutBack:
        t -= 1.0f;
        return t * t * ((s + 1.0f) * t + s) + 1.0f;
    case Ease::InOutBack:
    {
        constexpr float s2 = s * 1.525f;
        t *= 2.0f;
        if (t < 1.0f) return 0.5f * (t * t * ((s2 + 1.0f) * t - s2));
        t -= 2.0f;
        return 0.5f * (t * t * ((s2 + 1.0f) * t + s2) + 2.0f);
    }
    }
    return t;
}
} // namespace sq
