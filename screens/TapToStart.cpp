#include "screens/TapToStart.h"

#include "core/Gameplay.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"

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
            if (Gameplay::Instance) Gameplay::Instance->Play();
        });
}
