#pragma once
// A weighted draw over the ids 0 .. k-1: id i holds weights[i] tickets, laid out in id order.
// The draw never reaches the last ticket of the list, so the last id holds one ticket fewer than
// its weight says (and an id with a single ticket at the end is never drawn).

#include <vector>

namespace vastrel
{
class RandomPercent
{
public:
    // For each id i, i repeated weights[i] times, in id order. Negative weights count as 0.
    std::vector<int> data;

    explicit RandomPercent(const std::vector<int>& weights);

    // data[r] with r uniform from 0 to count - 2, from the engine's one random source;
    // -1 when there are no tickets at all.
    int RandomValue() const;
};
} // namespace vastrel
