#pragma once
// The root of a UI tree drawn over the screen. Its rectangle is the screen measured in canvas
// units: with scaleWithScreenSize the reference resolution is scaled to the screen (matching its
// width at matchWidthOrHeight 0, its height at 1, a blend between), otherwise units are pixels
// times scaleFactor. The canvas places itself so that world space below it is screen pixels.
//
// Canvases are drawn and hit in sortOrder, higher on top; equal orders stack in the order they were
// enabled. A canvas below another canvas is laid out like any rectangle and belongs to that one.

#include "platform/ui/UIRect.h"

namespace sq
{
class UICanvas : public ComponentT<UICanvas, UIRect>
{
public:
    static constexpr const char* TYPE = "UICanvas";

    Vector2 referenceResolution{1080.0f, 1920.0f};
    int sortOrder = 0;
    bool scaleWithScreenSize = true;
    float matchWidthOrHeight = 0.0f;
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
};
} // namespace sq
