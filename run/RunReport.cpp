/*
 * Looks the run's report up in the current world's own state.
 */
#include "run/RunReport.h"

#include "platform/scene/PerWorld.h"

RunReport& RunReport::Current()
{
    return sq::CurrentState<RunReport>();
}
