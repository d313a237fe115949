#include "platform/core/Time.h"

namespace sq
{
void Time::Advance(float unscaledSeconds)
{
    if (unscaledSeconds < 0.0f) unscaledSeconds = 0.0f;
    // A long stall (debugger, window drag) must not turn into a burst of physics steps.
    if (unscaledSeconds > 0.25f) unscaledSeconds = 0.25f;
    ++frameCount;
    unscaledDeltaTime = unscaledSeconds;
    deltaTime = unscaledSeconds * timeScale;
    smoothDeltaTime = frameCount == 1 ? deltaTime : smoothDeltaTime + (deltaTime - smoothDeltaTime) * 0.2f;
    time += deltaTime;
    unscaledTime += unscaledSeconds;
}
} // namespace sq
