/*
 * Turns pointer, key and jump input into the local position of the head anchor and passes
 * animation triggers on to the blob. Init has to run first, since it finds the blob and sets the
 * steering limit for drags. After that DoSwpie does the work of each frame: laneTime carries the
 * sideways position and headY the jump height from one call to the next.
 */
#include "player/Character.h"

#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "player/Blob.h"
#include "player/IPlayerHost.h"
#include "services/SoundManager.h"

using namespace sq;

SQ_REGISTER_COMPONENT(Character)

void Character::Fields(FieldVisitor& v)
{
    v.Field("head", head);
    v.Field("flowCamera", flowCamera);
    v.Field("swipeSpeed", swipeSpeed);
    v.Field("startVelocity", startVelocity);
    v.Field("gravity", gravity);
    v.Field("mainCamera", mainCamera);
    v.Field("blob", blob);
}

void Character::Init()
{
    blob = Object()->GetComponentInChildren<::Blob>();
    if (blob)
        blob->Init();
    else
        Log::Error("Character: no Blob below " + Object()->Path());
    jumping = false;
    IPlayerHost* host = IPlayerHost::Current();
    // Without a host, 3.0 - 0.2 lets a drag reach 2.8 to either side.
    roadWith = (host ? host->RoadWidth() : DEFAULT_ROAD_WIDTH) - RADIUS;
}

void Character::DoFrame()
{
    IPlayerHost* host = IPlayerHost::Current();
    inAirLine = host && host->CurrentPartIsAirLine();
}

void Character::DoSwpie()
{
    Transform* headT = Head();
    if (!headT) return;
    const Time& time = world().time;
    const InputState* input = Application::Input();

    touchPosition = Vector3(1.0f, 1.0f, 1.0f);
    flag = input && input->PointerHeld();
    Camera* camera = mainCamera ? mainCamera.Get() : Camera::Main();
    if (flag && camera)
    {
        Vector2 pointer = input->PointerPixels();
        touchPosition = Vector3(pointer.x, pointer.y, TOUCH_DEPTH);
        Vector3 p = camera->ScreenToWorldPoint(touchPosition);
        float b = p.x * DRAG_GAIN;
        float baseX;
        if (!isTouchDown)
        {
            isTouchDown = true;
            touchPositionOrigin = Vector3(b, p.y, p.z);
            playerPositionOrigin = headT->LocalPosition();
            baseX = playerPositionOrigin.x;
        }
        else
            baseX = playerPositionOrigin.x;
        // The shift is measured from the press, so the blob does not leap to the finger: a press
        // at world x 0.5 stores 1.1, and sliding to 1.0 gives 2.2, which is 1.1 from the head's
        // starting x.
        float target = baseX + (b - touchPositionOrigin.x);
        num = Clamp(target, -roadWith, roadWith);
        // Past the edge the drag re-anchors at the finger, so a drag back moves the blob at once
        // instead of first winding back the overshoot.
        touchPositionOrigin.x += target - num;
        laneTime = Lerp(headT->LocalPosition().x, num, Clamp01(time.smoothDeltaTime * STEER_RATE));
    }
    else if (!flag)
        isTouchDown = false;

    if (input && input->KeyHeld(Key::Left)) laneTime -= time.deltaTime * swipeSpeed;
    if (input && input->KeyHeld(Key::Right)) laneTime += time.deltaTime * swipeSpeed;

    // headY was worked out at the end of the previous call, so the height shown trails the jump
    // clock by one call.
    headT->SetLocalPosition(Vector3(laneTime, headY, headT->LocalPosition().z));

    jumpTime += time.deltaTime;
    // Holding the clock at the jump's full length makes the height formula below come out at about
    // zero, which keeps the head down until the next jump.
    if (jumpTime > jumpTotalTime)
    {
        jumpTime = jumpTotalTime;
        jumping = false;
    }
    if (input && input->KeyPressed(Key::Space)) Jump();
    headY = startVelocity * jumpTime - 0.5f * gravity * jumpTime * jumpTime;
}

void Character::Jump()
{
    if (jumping) return;
    jumpTime = 0.0f;
    jumping = true;
    // The time at which the height is back at zero: 5.0 and 9.8 give about 1.02 seconds, with a
    // peak of about 1.28 units halfway.
    jumpTotalTime = 2.0f * startVelocity / gravity;
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX("DM-CGS-47", 0.6f);
}

void Character::MoveTo(const Vector3& point)
{
    transform().SetPosition(point);
}

void Character::FireTrigger(const char* trigger)
{
    if (blob && blob->Animator()) blob->Animator()->SetTrigger(trigger);
}

void Character::WarmUp()
{
    FireTrigger("idle");
}
void Character::Play()
{
    FireTrigger("run");
}
void Character::Lose()
{
    FireTrigger("dead");
}
