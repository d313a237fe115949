#pragma once
// A scrolling list: `content` moves inside `viewport` (the scroll view's own rectangle when not
// set), dragged by the pointer and, with inertia, coasting after release. Movement is clamped so
// the content always covers the viewport along a scrolled axis.
//
// The normalised position is 0 with the content's lower-left edge at the viewport's and 1 with its
// upper-right edge at the viewport's; a content no larger than the viewport reads 0. Velocity is
// in viewport units per second. Inertia runs in LateUpdate on real time, after the frame's input,
// so a component can stop or snap the list in its Update.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UIEvent.h"

namespace sq
{
class UIRect;

class UIScrollView : public ComponentT<UIScrollView>
{
public:
    static constexpr const char* TYPE = "UIScrollView";

    Ref<UIRect> content;
    Ref<UIRect> viewport;
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f; // share of the velocity left after one second of coasting
    Vector2 velocity{0.0f, 0.0f};
    UIEvent<Vector2> onValueChanged; // the normalised position, after it moved

    UIScrollView() { UseLateUpdate(); }
    void Fields(FieldVisitor& v) override;
    // Called once when the object first becomes active; gives the object a rectangle.
    void Awake() override;
    // Called every frame after tweens and routines: coasting and the drag's velocity.
    void LateUpdate() override;
    // Called when hidden: a drag in progress ends and the list stops.
    void OnDisable() override;

    Vector2 NormalizedPosition();
    void SetNormalizedPosition(Vector2 position);
    float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float x);
    void StopMovement() { velocity = {0.0f, 0.0f}; }
    bool Dragging() const { return m_drag.active; }

    // The pointer (screen pixels) drives the content; the UI system calls these.
    void BeginDrag(Vector2 screenPixels);
    void Drag(Vector2 screenPixels);
    void EndDrag();

private:
    UIRect* View();
    // Content and viewport rectangles in the viewport's local space.
    bool Bounds(Rect& contentBounds, Rect& viewBounds);
    // Moves the content by `delta` viewport units and keeps it covering the viewport.
    // Returns the move made.
    Vector2 MoveContent(Vector2 delta);
    Vector2 ClampDelta(const Rect& contentBounds, const Rect& viewBounds) const;
    Vector2 ContentMin();
    Vector2 ScreenToView(Vector2 screenPixels);
    Vector2 AxisMask() const { return {horizontal ? 1.0f : 0.0f, vertical ? 1.0f : 0.0f}; }

    // A drag in progress is the original's; a copy starts at rest.
    struct DragState
    {
        bool active = false;
        Vector2 startPointer{0.0f, 0.0f}; // in the viewport's local space
        Vector2 startContent{0.0f, 0.0f}; // the content's lower-left corner, same space
        Vector2 previousContent{0.0f, 0.0f};
        bool hasPrevious = false;
        DragState() = default;
        DragState(const DragState&) {}
        DragState& operator=(const DragState&) { return *this; }
    };
    DragState m_drag;
};
} // namespace sq
