#include "level/RandomPercent.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace vastrel
{
RandomPercent::RandomPercent(const std::vector<int>& weights)
{
    for (size_t id = 0; id < weights.size(); ++id)
        for (int k = 0; k < weights[id]; ++k)
            data.push_back(static_cast<int>(id));
}

int RandomPercent::RandomValue() const
{
    if (data.empty())
    {
        sq::Log::Error("RandomPercent: a draw from no tickets");
        return -1;
    }
    // Upper bound exclusive: count - 1, so the last ticket is left out; one ticket gives itself.
    return data[static_cast<size_t>(sq::Random::Range(0, static_cast<int>(data.size()) - 1))];
}
} // namespace vastrel
