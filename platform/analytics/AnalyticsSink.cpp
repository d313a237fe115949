/*
 * Passes a reported event first to the trace, when one is active, and then to the sink registered
 * for the current world, if there is one.
 */
#include "platform/analytics/AnalyticsSink.h"

#include "platform/scene/PerWorld.h"
#include "platform/trace/Trace.h"

#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
const PerWorld<AnalyticsSink*> current{nullptr};
}

AnalyticsSink* AnalyticsSink::Current()
{
    return current;
}

void AnalyticsSink::SetCurrent(AnalyticsSink* sink)
{
    current = sink;
}

void AnalyticsSink::Report(const std::string& name, const AnalyticsParams& params)
{
    Trace& trace = Trace::Get();
    if (trace.Active())
    {
        OrderedJson p = OrderedJson::object();
        // A key given twice keeps its last value here, while the sink below receives the list
        // unchanged.
        for (const auto& [key, value] : params)
            p[key] = value;
        trace.Emit("analytics", OrderedJson{{"name", name}, {"params", p}});
    }
    if (AnalyticsSink* sink = current) sink->Record(name, params);
}
} // namespace sq
