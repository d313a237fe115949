#include "level/FogTransition.h"

#include "platform/math/Math.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"

using namespace sq;

RoutineHandle FogTransition::Start(Component& owner, float seconds, float targetStart, float targetEnd)
{
    return owner.StartRoutine(Run(&owner.world(), seconds, targetStart, targetEnd));
}

Routine FogTransition::Run(World* world, float seconds, float targetStart, float targetEnd)
{
    const double begin = world->time.time;
    for (;;)
    {
        co_await WaitFrame{};
        const float elapsed = static_cast<float>(world->time.time - begin);
        const float x = seconds > 0.0f ? Clamp01(elapsed / seconds) : 1.0f;
        const float v = OutQuad(x);
        RenderSettings& rs = RenderSettings::Current();
        rs.fogStartDistance = Lerp(rs.fogStartDistance, targetStart, v);
        rs.fogEndDistance = Lerp(rs.fogEndDistance, targetEnd, v);
        if (x >= 1.0f) co_return;
    }
}
