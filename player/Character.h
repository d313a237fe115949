#pragma once
// The player's figure on the track. The level places the root on the current section every frame;
// the character itself only moves its `head` anchor: sideways by the player's drag (or the arrow
// keys) within the road's width, and up by a ballistic jump. `flowCamera` marks the camera's pose.

#include "platform/math/Math.h"
#include "platform/render/Renderers.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

class Blob;

class Character : public sq::ComponentT<Character>
{
public:
    static constexpr const char* TYPE = "Character";
    // Margin kept between the blob's centre line and the road edge.
    static constexpr float RADIUS = 0.2f;
    // Depth of the pointer's screen point when it is mapped into the world.
    static constexpr float TOUCH_DEPTH = 5.5f;
    // A drag moves the blob this many times the pointer's sideways world movement.
    static constexpr float DRAG_GAIN = 2.2f;
    // Steering catch-up rate per second of smoothed frame time.
    static constexpr float STEER_RATE = 45.0f;
    // Road half-width when no run is there to ask (tools, previews).
    static constexpr float DEFAULT_ROAD_WIDTH = 3.0f;

    sq::Ref<sq::SceneObject> head;
    sq::Ref<sq::SceneObject> flowCamera;
    float swipeSpeed = 10.0f;   // keyboard steering, units per second
    float startVelocity = 5.0f; // jump start velocity, units per second
    float gravity = 9.8f;       // jump deceleration, units per second squared
    sq::Ref<sq::Camera> mainCamera;

    bool isTouchDown = false;
    bool flag = false;
    bool jumping = false;
    float headY = 0.0f;
    float jumpTime = 0.0f;
    float jumpTotalTime = 0.0f;
    float laneTime = 0.0f;
    float num = 0.0f;
    float roadWith = DEFAULT_ROAD_WIDTH - RADIUS;
    sq::Vector3 touchPosition{0.0f};
    sq::Vector3 touchPositionOrigin{0.0f};
    sq::Vector3 playerPositionOrigin{0.0f};
    bool inAirLine = false;

    void Fields(sq::FieldVisitor& v) override;

    sq::Transform* Head() const { return head ? &head->transform : nullptr; }
    sq::Transform* FlowCamera() const { return flowCamera ? &flowCamera->transform : nullptr; }
    // The body under the character, found at Init.
    ::Blob* GetBlob() const { return blob.Get(); }

    // Called by the gameplay controller when the run is set up.
    void Init();
    // Called every frame of the run; records whether the current section is a flight section.
    void DoFrame();
    // Reads the pointer and keys and moves `head`; called every frame until the landing.
    void DoSwpie();
    // Starts a jump unless one is in flight (jump key, springs, kickers, the bonus finish).
    void Jump();
    // Places the root in the world.
    void MoveTo(const sq::Vector3& point);
    // Animation triggers of the blob: "idle", "run", "dead".
    void WarmUp();
    void Play();
    void Lose();

private:
    void FireTrigger(const char* trigger);

    sq::Ref<::Blob> blob;
};
