#pragma once
// The show and hide animations every screen uses: a pop-in (scale from nothing with an OutBack
// overshoot) and fades of a whole subtree through its UIGroup. They run on real time, so a paused
// game still animates its screens, and the UI counts them so that a picture of a screen can wait
// until it has settled.

#include "platform/tween/Tween.h"

namespace sq
{
class SceneObject;
class World;

struct UIAnim
{
    static constexpr float POP_SECONDS = 0.35f;
    static constexpr float FADE_SECONDS = 0.25f;

    // Scale 0 -> toScale with ease OutBack, after `delay` seconds (scale 0 while waiting).
    static Tween PopIn(SceneObject& object, float seconds = POP_SECONDS, float delay = 0.0f,
                       float toScale = 1.0f);
    // The object's group alpha 0 -> 1; a UIGroup is added when the object has none.
    static Tween FadeIn(SceneObject& object, float seconds = FADE_SECONDS, float delay = 0.0f);
    // The group alpha from where it is to `alpha`.
    static Tween FadeTo(SceneObject& object, float alpha, float seconds, float delay = 0.0f);
    // To alpha 0; deactivates the object at the end when asked.
    static Tween FadeOut(SceneObject& object, float seconds = FADE_SECONDS, float delay = 0.0f,
                         bool deactivate = false);

    // Show animations of this world still playing or waiting for their delay.
    static int Running(World& world);
};
} // namespace sq
