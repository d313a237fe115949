#include "elements/WinTrigger.h"

#include "elements/IElementHost.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"

#include <nlohmann/json.hpp>

SQ_REGISTER_COMPONENT(WinTrigger)

void WinTrigger::OnTriggerEnter(sq::TriggerVolume& other)
{
    if (other.Object()->layer != playerLayer) return;
    // Spent after the first contact: the other parts arrive in the same step.
    Object()->SetActive(false);
    if (sq::Trace::Get().Active())
        sq::Trace::Get().Emit("hit", {{"element", TYPE}, {"part", other.Object()->name}});
    if (IElementHost* host = IElementHost::Current()) host->Land();
}
