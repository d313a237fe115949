/*
 * Computes a UI object's rectangle from its anchors and its parent's rectangle, and keeps the
 * transform's local x and y in step with it. A sync runs in a fixed order: pick the fields for the
 * screen's shape, fold outside moves of the transform into anchoredPosition and write the
 * transform, then store the resulting rectangle. Screen queries sync the whole chain of parents
 * first, then work from the stored rectangle and the world matrix.
 */
#include "platform/ui/UIRect.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <cmath>

namespace sq
{
SQ_REGISTER_COMPONENT(UIRect)

void UIRect::Fields(FieldVisitor& v)
{
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
    v.Field("pivot", pivot);
    v.Field("portraitAnchorMin", portraitAnchorMin);
    v.Field("portraitAnchorMax", portraitAnchorMax);
    v.Field("portraitPosition", portraitPosition);
    v.Field("portraitSize", portraitSize);
    v.Field("portraitPivot", portraitPivot);
}

bool UIRect::HasPortrait() const
{
    // A portrait field counts as given when its x is not NaN; y is not looked at.
    return !std::isnan(portraitAnchorMin.x) || !std::isnan(portraitAnchorMax.x) ||
           !std::isnan(portraitPosition.x) || !std::isnan(portraitSize.x) || !std::isnan(portraitPivot.x);
}

void UIRect::ApplyOrientation()
{
    if (!HasPortrait() || !Object()) return;
    Vector2 screen = UISystem::Of(world()).ScreenSize();
    int want = screen.y > screen.x ? 1 : 0;
    if (want == m_orientation) return;
    if (want == 1)
    {
        // The plain fields must be saved before the portrait ones overwrite them, since they are
        // restored from here. Changes made to the live fields while portrait is in place are
        // therefore dropped on turning back.
        m_plain = Current();
        auto take = [](Vector2& field, const Vector2& portrait)
        {
            if (!std::isnan(portrait.x)) field = portrait;
        };
        take(anchorMin, portraitAnchorMin);
        take(anchorMax, portraitAnchorMax);
        take(anchoredPosition, portraitPosition);
        take(sizeDelta, portraitSize);
        take(pivot, portraitPivot);
    }
    else
    {
        anchorMin = m_plain.anchorMin;
        anchorMax = m_plain.anchorMax;
        anchoredPosition = m_plain.anchoredPosition;
        sizeDelta = m_plain.sizeDelta;
        pivot = m_plain.pivot;
    }
    m_orientation = want;
}

const Vector3& UIRect::LocalXY() const
{
    return transform().LocalPosition();
}

void UIRect::Resync(const Rect* parentRect)
{
    SyncIn(parentRect);
    m_refreshed = true;
    // Taken after the sync, because the sync itself may change the fields. An earlier snapshot
    // would differ from them and cause a needless sync on the next Refresh.
    m_seen = Current();
    m_seenHadParent = parentRect != nullptr;
    if (parentRect) m_seenParent = *parentRect;
}

void UIRect::Awake()
{
    Sync();
}

UIRect* UIRect::ParentRect() const
{
    Transform* p = Object() ? transform().Parent() : nullptr;
    return p ? p->Owner()->GetComponent<UIRect>() : nullptr;
}

Rect UIRect::RectIn(const Rect* parentRect) const
{
    // With a parent 400 wide, anchors at 0 and 1, sizeDelta -20 and pivot 0.5, the width is 400 -
    // 20 = 380 and the rectangle runs from -190 to 190.
    Vector2 span = parentRect ? parentRect->Size() * (anchorMax - anchorMin) : Vector2{0.0f, 0.0f};
    Vector2 size = span + sizeDelta;
    Vector2 min = -pivot * size;
    return {min.x, min.y, size.x, size.y};
}

Vector2 UIRect::AnchorReferenceIn(const Rect* parentRect) const
{
    if (!parentRect) return {0.0f, 0.0f};
    Vector2 lo = parentRect->Min() + parentRect->Size() * anchorMin;
    Vector2 hi = parentRect->Min() + parentRect->Size() * anchorMax;
    // The pivot also picks the point between spread anchors. In a parent running from -200 to 200,
    // anchors 0 and 1 with pivot 0.25 give -200 + 400 * 0.25 = -100.
    return lo + (hi - lo) * pivot;
}

Rect UIRect::LocalRect() const
{
    if (const UIRect* parent = ParentRect())
    {
        Rect p = parent->LocalRect();
        return RectIn(&p);
    }
    return RectIn(nullptr);
}

void UIRect::SetSize(Vector2 size)
{
    Vector2 span{0.0f, 0.0f};
    if (const UIRect* parent = ParentRect()) span = parent->LocalRect().Size() * (anchorMax - anchorMin);
    // The inverse of RectIn: where the anchors span 200, a size of 150 needs a sizeDelta of -50.
    sizeDelta = size - span;
}

void UIRect::WritePosition(const Rect* parentRect)
{
    Vector3 local = transform().LocalPosition();
    Vector2 now{local.x, local.y};
    // Whatever differs from the last written position was moved by someone else. If x was written
    // as 10 and a tween made it 25, anchoredPosition grows by 15 and the layout keeps the move.
    // Before the first write there is nothing to compare with, so the transform's own x and y are
    // replaced.
    if (m_hasWritten && now != m_written) anchoredPosition += now - m_written;
    Vector2 want = AnchorReferenceIn(parentRect) + anchoredPosition;
    if (!m_hasWritten || want != now) transform().SetLocalPosition({want.x, want.y, local.z});
    m_written = want;
    m_hasWritten = true;
}

void UIRect::SyncIn(const Rect* parentRect)
{
    ApplyOrientation();
    WritePosition(parentRect);
    m_laidOut = RectIn(parentRect);
}

void UIRect::Sync()
{
    if (const UIRect* parent = ParentRect())
    {
        // Calculates the parent's rectangle without syncing the parent; SyncChain is the call that
        // brings ancestors up to date.
        Rect p = parent->LocalRect();
        SyncIn(&p);
    }
    else
        SyncIn(nullptr);
}

void UIRect::SyncChain()
{
    // Parents first, without a list: asking for a rectangle allocates nothing.
    if (UIRect* parent = ParentRect()) parent->SyncChain();
    Sync();
}

Vector2 UIRect::AnchoredPosition()
{
    Sync();
    return anchoredPosition;
}

void UIRect::SetAnchoredPosition(Vector2 position)
{
    // Folds in a pending move of the transform before the new value is set. Otherwise the second
    // Sync would add that move on top: setting 100 with 15 pending would end at 115.
    Sync();
    anchoredPosition = position;
    Sync();
}

void UIRect::SetAnchoredX(float x)
{
    Sync();
    anchoredPosition.x = x;
    Sync();
}

Rect UIRect::ScreenRect()
{
    SyncChain();
    const Rect& local = m_laidOut;
    const Matrix4x4& m = transform().LocalToWorld();
    Vector2 lo{0.0f}, hi{0.0f};
    const Vector2 corners[4] = {
        local.Min(), {local.x + local.width, local.y}, local.Max(), {local.x, local.y + local.height}};
    for (int i = 0; i < 4; ++i)
    {
        // All four corners are needed because rotation can make any of them the extreme one: a 100
        // by 100 square turned 45 degrees has bounds about 141 wide.
        Vector3 w = sq::TransformPoint(m, {corners[i].x, corners[i].y, 0.0f});
        Vector2 p{w.x, w.y};
        lo = i == 0 ? p : glm::min(lo, p);
        hi = i == 0 ? p : glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool UIRect::ContainsScreenPoint(Vector2 screenPixels)
{
    SyncChain();
    return LaidOutContains(screenPixels);
}

bool UIRect::LaidOutContains(Vector2 screenPixels) const
{
    if (!m_laidOut.HasArea()) return false;
    // Screen points lie in the canvas plane, so the 2D part of the matrix is enough to bring them
    // into local space; a rectangle squashed to nothing in x or y covers no point.
    const Matrix4x4& m = transform().LocalToWorld();
    float a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1];
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    float px = screenPixels.x - m[3][0], py = screenPixels.y - m[3][1];
    // Applies the inverse of the 2x2 part. With scale 2 and origin (100, 50), the point (120, 60)
    // gives px 20, py 10 and det 4, so local is (10, 5).
    Vector2 local{(d * px - c * py) / det, (a * py - b * px) / det};
    return m_laidOut.Contains(local);
}

UIRect* UIRect::Require(SceneObject& object)
{
    if (UIRect* r = object.GetComponent<UIRect>()) return r;
    return object.AddComponent<UIRect>();
}
} // namespace sq
