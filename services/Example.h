#pragma once
// The haptics demo for a test scene: each button, named after a feedback kind ("warning",
// "failure", "success", "light", "medium", "heavy", "default", "vibrate", "selection"), plays it;
// the toggle switches haptics on and off, says what a tap will do and takes the on or off colour.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <string>
#include <vector>

namespace sq
{
class SceneObject;
class UIButton;
class UIPicture;
class UIText;
} // namespace sq

class Example : public sq::ComponentT<Example>
{
public:
    static constexpr const char* TYPE = "Example";

    std::vector<sq::Ref<sq::UIButton>> buttons;
    sq::Ref<sq::UIButton> toggle;
    sq::Ref<sq::UIText> toggleText;
    sq::Ref<sq::UIPicture> toggleImage;
    sq::Color onColor{0.3f, 0.8f, 0.4f, 1.0f};
    sq::Color offColor{0.8f, 0.3f, 0.3f, 1.0f};

    void Fields(sq::FieldVisitor& v) override;
    // Called on the first frame: wires the buttons and shows the toggle's state.
    void Start() override;

    // Plays the feedback of that name; false for an unknown name.
    static bool Trigger(const std::string& kind);
    void Toggle();

private:
    void ShowToggle();
};
