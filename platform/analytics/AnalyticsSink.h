#pragma once
// Where analytics events go: custom events by name with optional string parameters, fire and
// forget. Report() traces every event ("analytics": name, params) and hands it to the current sink.

#include <string>
#include <utility>
#include <vector>

namespace sq
{
using AnalyticsParams = std::vector<std::pair<std::string, std::string>>;

class AnalyticsSink
{
public:
    virtual ~AnalyticsSink() = default;
    // Called on the main thread for every event reported while this sink is current; must not block.
    virtual void Record(const std::string& name, const AnalyticsParams& params) = 0;

    // The sink in use in the current world; none until the executable or a test sets one.
    // Non-owning.
    static AnalyticsSink* Current();
    static void SetCurrent(AnalyticsSink* sink);
    static void Report(const std::string& name, const AnalyticsParams& params = {});
};
} // namespace sq
