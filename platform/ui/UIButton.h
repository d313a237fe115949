#pragma once
// A clickable control. The pointer clicks it when a press and the following release both land on
// it (on its own rectangle when the object has no graphic, otherwise on a graphic at or below it);
// code and scripted runs click it with Click(). Every click is traced as "click" with the
// control's object path. While the pointer holds it down it draws pressed (darker, at
// pressedScale about its centre); a button that cannot be used draws greyed out.

#include "platform/scene/Component.h"
#include "platform/ui/UIEvent.h"

#include <functional>

namespace sq
{
class UIButton : public ComponentT<UIButton>
{
public:
    static constexpr const char* TYPE = "UIButton";

    bool interactable = true;
    float pressedScale = 0.94f;
    UIEvent<> onClick;
    // Runtime wiring (not copied): a component that holds taps off for a while returns why, or
    // null. Pointer and code clicks both ask it.
    struct Guard
    {
        std::function<const char*()> check;
        Guard() = default;
        Guard(const Guard&) {}
        Guard& operator=(const Guard&) { return *this; }
    } guard;

    void Fields(FieldVisitor& v) override;
    // Called once when the object first becomes active; gives the object a rectangle.
    void Awake() override;

    // The button's own flag and every group above it.
    bool IsInteractable() const;
    // Why a click would be refused now ("inactive", "not interactable", ...), or null when it
    // would be taken. A player cannot tap a control that is hidden, invisible or of no size, so
    // neither can code.
    const char* ClickBlocker();
    // Clicks when nothing blocks it: traces the click, then calls the listeners. False if refused.
    bool Click();
    // The pointer holds this button down now.
    bool IsPressed() const;
};
} // namespace sq
