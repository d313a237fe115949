#pragma once
// The camera rig's follow: chases a target pose with exponential smoothing.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class CameraController : public sq::ComponentT<CameraController>
{
public:
    static constexpr const char* TYPE = "CameraController";

    float velocity = 50.0f;     // position follow rate, per second
    float smoothRotate = 50.0f; // rotation follow rate, per second
    sq::Vector3 offset{0.0f};   // world-space offset added to the target's position
    bool ChaseEnable = true;

    void Fields(sq::FieldVisitor& v) override;

    // One smoothed follow step toward `target` (every frame of the run).
    void Chase(const sq::Transform& target);
    // Snaps onto `target` (once, when the run is set up).
    void ChaseImmediate(const sq::Transform& target);
};
