#include "platform/analytics/AnalyticsSink.h"

#include "platform/trace/Trace.h"

#include <nlohmann/json.hpp>

namespace sq
{
void AnalyticsSink::Report(const std::string& name, const AnalyticsParams& params)
{
    Trace& trace = Trace::Get();
    if (trace.Active())
    {
        OrderedJson p = OrderedJson::object();
        for (const auto& [key, value] : params)
            p[key] = value;
        trace.Emit("analytics", OrderedJson{{"name", name}, {"params", p}});
    }
    if (s_current) s_current->Record(name, params);
}
} // namespace sq
