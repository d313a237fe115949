#pragma once
// The rectangle of a UI object, laid out against its parent's rectangle.
//
// Anchors are fractions of the parent rectangle (0,0 lower left, 1,1 upper right). With both
// anchors at one point the object has size `sizeDelta`; with spread anchors it spans them and
// `sizeDelta` is added to that span. `pivot` is the fraction of the own rectangle that sits at
// `anchoredPosition` away from the anchor point, and is the origin of the object's local space.
//
// The layout owns the transform's local x and y. When the object first becomes active they are
// written from `anchoredPosition`; from then on a move of the transform (a tween, Instantiate at a
// position) is folded back into `anchoredPosition` before the layout writes them again. Under a root canvas,
// world space is screen pixels, so transforms and rectangles of UI objects can be compared directly.
//
// The portrait* fields, where given, replace the plain ones while the screen is taller than wide,
// so one layout serves a landscape and a portrait window.

#include "platform/scene/Component.h"
#include "platform/ui/Rect.h"

#include <cmath>
#include <cstring>

namespace sq
{
class SceneObject;

class UIRect : public ComponentT<UIRect>
{
public:
    static constexpr const char* TYPE = "UIRect";

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};

    // Unset (NaN) unless the layout gives them.
    Vector2 portraitAnchorMin{NAN, NAN};
    Vector2 portraitAnchorMax{NAN, NAN};
    Vector2 portraitPosition{NAN, NAN};
    Vector2 portraitSize{NAN, NAN};
    Vector2 portraitPivot{NAN, NAN};

    void Fields(FieldVisitor& v) override;
    // Called once when the object first becomes active: the first layout of the object.
    void Awake() override;

    // The rectangle in the object's local space; its origin is the pivot.
    virtual Rect LocalRect() const;
    Vector2 Size() const { return LocalRect().Size(); }
    // Sets sizeDelta so that the rectangle gets this size with the current anchors.
    void SetSize(Vector2 size);
    // Brings the anchored position up to date with the transform first.
    Vector2 AnchoredPosition();
    void SetAnchoredPosition(Vector2 position);
    // SetAnchoredPosition({x, AnchoredPosition().y}) with one layout less (a marker moved every frame).
    void SetAnchoredX(float x);

    // Screen pixels: the bounds of the four corners after every transform up to the canvas.
    Rect ScreenRect();
    // Exact for rotated and scaled rectangles; false for a rectangle squashed to nothing.
    bool ContainsScreenPoint(Vector2 screenPixels);

    // The rectangle of the parent object, when it has one.
    UIRect* ParentRect() const;
    // Writes the transform's local x and y from the layout (this object only).
    void Sync();
    // Syncs every rectangle from the topmost ancestor down to this one.
    void SyncChain();
    // Sync with the parent's local rectangle already known (null: no parent rectangle), as a walk
    // down the tree has it; remembers the own rectangle for LaidOutRect.
    virtual void SyncIn(const Rect* parentRect);
    // The rectangle of the last sync, and the hit test against it; valid until the layout changes.
    const Rect& LaidOutRect() const { return m_laidOut; }
    // Syncs only when the parent rectangle, a layout field or the transform's position changed since
    // the last sync; true when it synced. The UI system calls it every frame for every rectangle.
    bool Refresh(const Rect* parentRect) { return Refresh(parentRect, LocalXY()); }
    // The same with the transform's local position already at hand (the UI system's walk).
    bool Refresh(const Rect* parentRect, const Vector3& localPosition)
    {
        // Byte compares: this runs for every rectangle of every frame, and any change (even -0 for
        // 0) only costs one needless sync.
        static_assert(sizeof(Snapshot) == 5 * sizeof(Vector2));
        if (m_refreshed && m_seenHadParent == (parentRect != nullptr) &&
            (!parentRect || std::memcmp(parentRect, &m_seenParent, sizeof(Rect)) == 0) &&
            std::memcmp(&anchorMin, &m_seen, sizeof(Snapshot)) == 0 && localPosition.x == m_written.x &&
            localPosition.y == m_written.y)
            return false;
        Resync(parentRect);
        return true;
    }
    bool LaidOutContains(Vector2 screenPixels) const;

    // The object's rectangle, added with defaults when it has none (widgets call it on Awake).
    static UIRect* Require(SceneObject& object);

protected:
    // The own rectangle inside a parent rectangle (null: none).
    Rect RectIn(const Rect* parentRect) const;
    // Where the pivot goes in the parent's local space when anchoredPosition is zero.
    Vector2 AnchorReferenceIn(const Rect* parentRect) const;
    // Writes the transform from anchoredPosition, folding in moves made since the last write.
    void WritePosition(const Rect* parentRect);
    void SetLaidOut(const Rect& r) { m_laidOut = r; }

    // Swaps the portrait fields in or out to match the screen's shape.
    void ApplyOrientation();

private:
    struct Snapshot
    {
        Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Current() const { return {anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot}; }
    const Vector3& LocalXY() const;
    void Resync(const Rect* parentRect);
    bool HasPortrait() const;

    Snapshot m_seen{}; // the fields at the last sync
    Rect m_seenParent; // the parent rectangle at the last sync
    bool m_seenHadParent = false;
    bool m_refreshed = false;
    int m_orientation = 0;         // 0 plain fields in place, 1 portrait fields in place
    Snapshot m_plain{};            // the plain fields while the portrait ones are in place
    Vector2 m_written{0.0f, 0.0f}; // the local x and y the last sync wrote
    bool m_hasWritten = false;
    Rect m_laidOut;
};
} // namespace sq
