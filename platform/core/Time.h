#pragma once
// Engine time. Game time scales with timeScale; unscaled time does not. Physics steps are fixed.

#include <cstdint>

namespace sq
{
class Time
{
public:
    static constexpr float FIXED_DELTA_SECONDS = 0.02f;

    float deltaTime = 0.0f;         // scaled seconds of this frame
    float smoothDeltaTime = 0.0f;   // scaled, smoothed over recent frames
    float unscaledDeltaTime = 0.0f; // real seconds of this frame
    float fixedDeltaTime = FIXED_DELTA_SECONDS;
    float timeScale = 1.0f;
    double time = 0.0;         // scaled seconds since start
    double unscaledTime = 0.0; // real seconds since start
    double fixedTime = 0.0;    // game time of the last physics step
    int64_t frameCount = 0;
    bool inFixedStep = false;

    // Starts the next frame with `unscaledSeconds` of real time elapsed.
    void Advance(float unscaledSeconds);
};
} // namespace sq
