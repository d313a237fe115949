/*
 * Drives the fog distances from a tween callback that rewrites the shared render settings.
 */
#include "level/FogTransition.h"

#include "platform/math/Math.h"
#include "platform/render/Renderers.h"
#include "platform/tween/Tweens.h"

using namespace sq;

Tween FogTransition::Start(Component& owner, float seconds, float targetStart, float targetEnd)
{
    // Progress compounds across steps: from 100 towards 0, v = 0.25 gives 75, then v = 0.5 gives
    // 37.5, not 50.
    return Tweens::Value(&owner, 0.0f, 1.0f, seconds,
                         [targetStart, targetEnd](float v)
                         {
                             RenderSettings& rs = RenderSettings::Current();
                             rs.fogStartDistance = Lerp(rs.fogStartDistance, targetStart, v);
                             rs.fogEndDistance = Lerp(rs.fogEndDistance, targetEnd, v);
                         });
}
