/*
 * Hooks the button on its own object at Awake, so that a click asks the current run host to play.
 */
#include "screens/TapToStart.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "screens/IRunHost.h"

SQ_REGISTER_COMPONENT(TapToStart)

void TapToStart::Awake()
{
    auto* button = Object()->GetComponent<sq::UIButton>();
    if (!button)
    {
        sq::Log::Warning("TapToStart on '" + Object()->Path() + "' has no button to listen to");
        return;
    }
    button->onClick.AddListener(
        []
        {
            // Looked up at each click rather than captured, so a click with no host does nothing.
            if (IRunHost* run = IRunHost::Current()) run->Play();
        });
}
