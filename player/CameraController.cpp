/*
 * Moves the camera towards a target plus a fixed offset, either eased by Chase or at once by
 * ChaseImmediate, which ignores ChaseEnable.
 */
#include "player/CameraController.h"

#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

using namespace sq;

SQ_REGISTER_COMPONENT(CameraController)

void CameraController::Fields(FieldVisitor& v)
{
    v.Field("velocity", velocity);
    v.Field("smoothRotate", smoothRotate);
    v.Field("offset", offset);
    v.Field("ChaseEnable", ChaseEnable);
}

void CameraController::Chase(const Transform& target)
{
    if (!ChaseEnable) return;
    float dt = world().time.smoothDeltaTime;
    Transform& self = transform();
    // The share of the gap closed this frame: velocity 5 and dt 0.02 close a tenth. Capping it at
    // 1 keeps a long frame from overshooting.
    float k = Clamp(velocity * dt, 0.0f, 1.0f);
    Vector3 position = self.Position();
    self.SetPosition(position + (target.Position() + offset - position) * k);
    self.SetRotation(Slerp(self.Rotation(), target.Rotation(), Clamp01(smoothRotate * dt)));
}

void CameraController::ChaseImmediate(const Transform& target)
{
    transform().SetPositionAndRotation(target.Position() + offset, target.Rotation());
}
