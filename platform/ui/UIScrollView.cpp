/*
 * Scrolls a content rectangle inside a viewport, by dragging, by coasting or by a normalised
 * position. These paths all end in MoveContent, which masks locked axes, clamps the move, shifts
 * the content's anchored position and raises onValueChanged. Measurements are made in the
 * viewport's local space, so scaling of the canvas does not change them. During a drag LateUpdate
 * measures the velocity, and after the release it uses that velocity to coast.
 */
#include "platform/ui/UIScrollView.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>

namespace sq
{
SQ_REGISTER_COMPONENT(UIScrollView)

namespace
{
// Below this speed (viewport units per second) coasting stops.
constexpr float REST_SPEED = 1.0f;
} // namespace

void UIScrollView::Fields(FieldVisitor& v)
{
    v.Field("content", content);
    v.Field("viewport", viewport);
    v.Field("horizontal", horizontal);
    v.Field("vertical", vertical);
    v.Field("inertia", inertia);
    v.Field("decelerationRate", decelerationRate);
}

void UIScrollView::Awake()
{
    UIRect::Require(*Object());
    // Written as a negated range test so that NaN is replaced too.
    if (!(decelerationRate >= 0.0f && decelerationRate <= 1.0f))
    {
        Log::Warning("UIScrollView on '" + Object()->Path() +
                     "': decelerationRate must be 0..1; using 0.135");
        decelerationRate = 0.135f;
    }
}

void UIScrollView::OnDisable()
{
    m_drag.active = false;
    StopMovement();
}

UIRect* UIScrollView::View()
{
    return viewport ? viewport.Get() : Object()->GetComponent<UIRect>();
}

bool UIScrollView::Bounds(Rect& contentBounds, Rect& viewBounds)
{
    UIRect* c = content.Get();
    UIRect* v = View();
    if (!c || !v) return false;
    // Both chains are synced before the matrices are read, so the bounds reflect the current
    // layout.
    v->SyncChain();
    c->SyncChain();
    viewBounds = v->LocalRect();
    Rect local = c->LocalRect();
    Matrix4x4 toView = v->transform().WorldToLocal() * c->transform().LocalToWorld();
    const Vector2 corners[4] = {
        local.Min(), {local.x + local.width, local.y}, local.Max(), {local.x, local.y + local.height}};
    Vector2 lo{0.0f}, hi{0.0f};
    for (int i = 0; i < 4; ++i)
    {
        Vector3 p3 = sq::TransformPoint(toView, {corners[i].x, corners[i].y, 0.0f});
        Vector2 p{p3.x, p3.y};
        lo = i == 0 ? p : glm::min(lo, p);
        hi = i == 0 ? p : glm::max(hi, p);
    }
    contentBounds = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

// Returns the correction that makes the content cover the view. With a view of 0..100, content at
// 20..320 gets -20 and content at -250..50 gets +50. Content larger than the view can leave a gap
// at one end only, so one correction per axis is enough.
Vector2 UIScrollView::ClampDelta(const Rect& c, const Rect& v) const
{
    Vector2 fix{0.0f, 0.0f};
    const Vector2 cMin = c.Min(), cMax = c.Max(), vMin = v.Min(), vMax = v.Max();
    const bool axes[2] = {horizontal, vertical};
    for (int i = 0; i < 2; ++i)
    {
        if (!axes[i]) continue;
        if (c.Size()[i] > v.Size()[i])
        {
            if (cMin[i] > vMin[i])
                fix[i] = vMin[i] - cMin[i];
            else if (cMax[i] < vMax[i])
                fix[i] = vMax[i] - cMax[i];
        }
        else // a short list sits at the start: the left edge, or the top
            fix[i] = i == 0 ? vMin[i] - cMin[i] : vMax[i] - cMax[i];
    }
    return fix;
}

Vector2 UIScrollView::MoveContent(Vector2 delta)
{
    Rect c, v;
    if (!Bounds(c, v)) return {0.0f, 0.0f};
    delta *= AxisMask();
    Rect moved = c;
    moved.x += delta.x;
    moved.y += delta.y;
    // The clamp is applied to the position after the move: content at -10..290 in a view of
    // 0..100, asked to move 30, would reach 20..320, is corrected by -20 and moves 10. A zero
    // request can still move content that does not cover the view.
    delta += ClampDelta(moved, v);
    if (delta == Vector2{0.0f, 0.0f}) return delta;
    UIRect* rect = content.Get();
    // The delta is in viewport units, while anchoredPosition is in the space of the content's
    // parent, so it is converted through world space.
    Vector3 world = View()->transform().TransformVector({delta.x, delta.y, 0.0f});
    Vector3 inParent = world;
    if (Transform* p = rect->transform().Parent()) inParent = sq::TransformVector(p->WorldToLocal(), world);
    rect->SetAnchoredPosition(rect->AnchoredPosition() + Vector2{inParent.x, inParent.y});
    onValueChanged.Invoke(NormalizedPosition());
    return delta;
}

Vector2 UIScrollView::ContentMin()
{
    Rect c, v;
    return Bounds(c, v) ? c.Min() : Vector2{0.0f, 0.0f};
}

Vector2 UIScrollView::NormalizedPosition()
{
    Rect c, v;
    if (!Bounds(c, v)) return {0.0f, 0.0f};
    Vector2 n{0.0f, 0.0f};
    for (int i = 0; i < 2; ++i)
    {
        float room = c.Size()[i] - v.Size()[i];
        // With content 300 and view 100 wide there is room for 200; a content edge 50 left of the
        // view's reads 50 / 200 = 0.25. Without room the value stays 0, which also avoids dividing
        // by zero.
        if (room > 0.0f) n[i] = (v.Min()[i] - c.Min()[i]) / room;
    }
    return n;
}

void UIScrollView::SetNormalizedPosition(Vector2 position)
{
    Rect c, v;
    if (!Bounds(c, v)) return;
    Vector2 delta{0.0f, 0.0f};
    for (int i = 0; i < 2; ++i)
    {
        float room = c.Size()[i] - v.Size()[i];
        // The inverse of NormalizedPosition: 0.25 with room for 200 puts the content's edge 50
        // before the view's.
        if (room > 0.0f) delta[i] = (v.Min()[i] - Clamp01(position[i]) * room) - c.Min()[i];
    }
    MoveContent(delta);
}

void UIScrollView::SetHorizontalNormalizedPosition(float x)
{
    SetNormalizedPosition({x, NormalizedPosition().y});
}

Vector2 UIScrollView::ScreenToView(Vector2 screenPixels)
{
    UIRect* v = View();
    if (!v) return screenPixels;
    v->SyncChain();
    Vector3 p =
        v->transform().InverseTransformPoint({screenPixels.x, screenPixels.y, v->transform().Position().z});
    return {p.x, p.y};
}

void UIScrollView::BeginDrag(Vector2 screenPixels)
{
    if (!content)
    {
        Log::Warning("UIScrollView on '" + Object()->Path() +
                     "': content is not set; the view cannot scroll");
        return;
    }
    m_drag.active = true;
    m_drag.startPointer = ScreenToView(screenPixels);
    m_drag.startContent = ContentMin();
    m_drag.previousContent = m_drag.startContent;
    m_drag.hasPrevious = true;
    // Grabbing a coasting list stops it, and the drag's velocity is measured from zero.
    StopMovement();
}

void UIScrollView::Drag(Vector2 screenPixels)
{
    if (!m_drag.active) return;
    // Measured from the start of the drag, not from the last event, so clamped moves do not build
    // up an offset. A pointer that ran past the end must come back to where the content stopped
    // before it moves again.
    Vector2 want = m_drag.startContent + (ScreenToView(screenPixels) - m_drag.startPointer);
    MoveContent(want - ContentMin());
}

void UIScrollView::EndDrag()
{
    m_drag.active = false;
    // With inertia the velocity LateUpdate measured during the drag is kept and starts the
    // coasting.
    if (!inertia) StopMovement();
}

void UIScrollView::LateUpdate()
{
    float dt = world().time.unscaledDeltaTime;
    // A frame without elapsed time is skipped, as the measurement below divides by dt.
    if (!(dt > 0.0f) || !content) return;
    Vector2 now = ContentMin();
    if (m_drag.active)
    {
        if (m_drag.hasPrevious)
        {
            Vector2 measured = (now - m_drag.previousContent) / dt;
            // Smooths out uneven pointer input. At dt 0.02 a move of 10 units measures 500, and a
            // fifth of the difference is taken, so the velocity goes from 0 to 100. From dt 0.1 up
            // the measured value is taken whole.
            velocity += (measured - velocity) * std::min(1.0f, dt * 10.0f);
        }
    }
    else if (velocity != Vector2{0.0f, 0.0f})
    {
        if (!inertia)
            StopMovement();
        else
        {
            // The power makes slowing independent of the frame rate: at a rate of 0.25, two
            // half-second steps of 0.5 each leave the same quarter as one full second.
            velocity *= std::pow(decelerationRate, dt);
            for (int i = 0; i < 2; ++i)
                if (std::fabs(velocity[i]) < REST_SPEED) velocity[i] = 0.0f;
            Vector2 want = velocity * dt * AxisMask();
            Vector2 moved = MoveContent(want);
            // Reaching an end stops that axis rather than pressing against it every frame.
            for (int i = 0; i < 2; ++i)
                if (std::fabs(moved[i] - want[i]) > 1e-4f) velocity[i] = 0.0f;
        }
    }
    // velocity is public, so a value set on a locked axis is cleared here.
    velocity *= AxisMask();
    // Read again because coasting may have moved the content since `now` was taken.
    m_drag.previousContent = ContentMin();
    m_drag.hasPrevious = true;
}
} // namespace sq
