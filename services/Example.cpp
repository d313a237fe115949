/*
 * Wires a scene's buttons to the Taptic calls. Start attaches the click listeners; a feedback
 * button goes through Trigger, which looks its name up in a table, while the toggle flips the
 * shared Taptic switch and redraws itself.
 */
#include "services/Example.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "services/Taptic.h"

#include <map>

using namespace sq;

SQ_REGISTER_COMPONENT(Example)

void Example::Fields(FieldVisitor& v)
{
    v.Field("buttons", buttons);
    v.Field("toggle", toggle);
    v.Field("toggleText", toggleText);
    v.Field("toggleImage", toggleImage);
    v.Field("onColor", onColor);
    v.Field("offColor", offColor);
}

void Example::Start()
{
    for (const Ref<UIButton>& button : buttons)
        if (UIButton* b = button.Get())
        {
            // The name is copied into the listener, so a click needs no pointer to the button and
            // a later renaming has no effect.
            std::string kind = b->Name();
            b->onClick.AddListener(
                [kind]
                {
                    if (!Trigger(kind)) Log::Warning("Example: no feedback named '" + kind + "'");
                });
        }
    if (UIButton* t = toggle.Get())
    {
        // The listener holds a Ref and resolves it on each click, so it does nothing once the
        // component can no longer be found.
        Ref<Example> self = this;
        t->onClick.AddListener(
            [self]
            {
                if (Example* e = self.Get()) e->Toggle();
            });
    }
    ShowToggle();
}

bool Example::Trigger(const std::string& kind)
{
    static const std::map<std::string, void (*)()> feedback = {
        {"warning", Taptic::Warning}, {"failure", Taptic::Failure}, {"success", Taptic::Success},
        {"light", Taptic::Light},     {"medium", Taptic::Medium},   {"heavy", Taptic::Heavy},
        {"default", Taptic::Default}, {"vibrate", Taptic::Vibrate}, {"selection", Taptic::Selection},
    };
    // Names must match exactly, so "Light" is unknown. A true result means the name was found,
    // even if haptics are switched off and nothing was felt.
    auto it = feedback.find(kind);
    if (it == feedback.end()) return false;
    it->second();
    return true;
}

void Example::Toggle()
{
    Taptic::tapticOn = !Taptic::tapticOn.Value();
    ShowToggle();
    // Played after the flip: switching on is confirmed by a pulse, if the user's vibration setting
    // allows it, while switching off stays silent.
    Taptic::Selection();
}

void Example::ShowToggle()
{
    if (UIText* text = toggleText.Get()) text->text = Taptic::tapticOn ? "TURN OFF" : "TURN ON";
    if (UIPicture* image = toggleImage.Get()) image->color = Taptic::tapticOn ? onColor : offColor;
}
