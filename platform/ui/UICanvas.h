#pragma once
// The root of a UI tree drawn over the screen. Its rectangle is the screen measured in canvas
// units: with scaleWithScreenSize the reference resolution is scaled to the screen, as
// screenMatchMode says (MatchWidthOrHeight: its width at matchWidthOrHeight 0, its height at 1, a
// blend between; Expand: the whole reference box fits inside the screen; Shrink: it covers the
// screen), otherwise units are pixels times scaleFactor. The canvas places itself so that world
// space below it is screen pixels.
//
// Canvases are drawn and hit in sortOrder, higher on top; equal orders stack in the order they were
// enabled. A canvas below another canvas is laid out like any rectangle and belongs to that one.

#include "platform/ui/UIRect.h"

namespace sq
{
enum class UIScreenMatchMode
{
    MatchWidthOrHeight = 0,
    Expand = 1,
    Shrink = 2,
};

class UICanvas : public ComponentT<UICanvas, UIRect>
{
public:
    static constexpr const char* TYPE = "UICanvas";

    Vector2 referenceResolution{1080.0f, 1920.0f};
    int sortOrder = 0;
    bool scaleWithScreenSize = true;
    float matchWidthOrHeight = 0.0f;
    UIScreenMatchMode screenMatchMode = UIScreenMatchMode::MatchWidthOrHeight;
    float scaleFactor = 1.0f; // used when not scaling with the screen size

    void Fields(FieldVisitor& v) override;
    // Called once when first active: checks the scaling values, then lays the canvas out.
    void Awake() override;
    // Called when shown and hidden: the UI system draws and hits only registered canvases.
    void OnEnable() override;
    void OnDisable() override;

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    bool IsRootCanvas() const;
    // The topmost enabled canvas at or above the object, or null.
    static UICanvas* RootOf(const SceneObject& object);

    Rect LocalRect() const override;
    void SyncIn(const Rect* parentRect) override;
    // Lays out a root canvas for a screen of this size; does nothing when neither the screen nor
    // the scaler changed since the last call.
    void SyncRoot(Vector2 screen);

private:
    struct RootSeen
    {
        Vector2 screen, reference;
        float match, factor;
        int mode;
        bool scale;
        bool operator==(const RootSeen&) const = default;
    };
    RootSeen m_rootSeen{};
    Vector3 m_rootScale{0.0f};
    bool m_rootSynced = false;
};
} // namespace sq
