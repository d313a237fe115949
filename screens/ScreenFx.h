#pragma once
// The little motions the screens share: a pop (scale from nothing with an overshoot), a sparkle
// (a burst that grows and fades), and a lid flying off before its object is hidden.

namespace sq
{
class SceneObject;
} // namespace sq

namespace ScreenFx
{
constexpr float POP_SECONDS = 0.35f;
constexpr float SPARKLE_SECONDS = 0.6f;
constexpr float LID_SECONDS = 0.25f;

// Shows the object and scales it from 0 to `toScale` with OutBack after `delay` seconds.
void PopIn(sq::SceneObject& object, float delay = 0.0f, float toScale = 1.0f);
// Shows the object, grows it to 1.6 times and fades it, then hides it again.
void Sparkle(sq::SceneObject& object);
// Moves `lid` up and tips it, then hides `whole`.
void FlyLid(sq::SceneObject* lid, sq::SceneObject& whole);
} // namespace ScreenFx
