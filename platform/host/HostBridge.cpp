/*
 * Keeps the host pointer in use beside a counter that SetCurrent raises, and turns host values
 * into short text. A cached handle is good only while Generation still gives the number saved with
 * it.
 */
#include "platform/host/HostBridge.h"

#include "platform/scene/PerWorld.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace sq
{
namespace
{
const PerWorld<HostBridge*> current{nullptr};
const PerWorld<uint64_t> generation{0};
} // namespace

HostBridge* HostBridge::Current()
{
    return current;
}

void HostBridge::SetCurrent(HostBridge* bridge)
{
    current = bridge;
    // Goes up even when null or the same pointer is set, so equal generations mean that no
    // SetCurrent came between.
    generation = generation + 1;
}

uint64_t HostBridge::Generation()
{
    return generation;
}

std::string HostBridge::Describe(const HostValue& value)
{
    struct Visitor
    {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const std::vector<int64_t>& v) const
        {
            // The values 1 and 2 become [1,2]; an empty vector becomes [].
            return fmt::format("[{}]", fmt::join(v, ","));
        }
        std::string operator()(const std::vector<int32_t>& v) const
        {
            return fmt::format("[{}]", fmt::join(v, ","));
        }
        // The zero handle prints as null, whereas monostate prints as nothing; handle 7 gives
        // object#7.
        std::string operator()(HostObject o) const { return o ? fmt::format("object#{}", o.id) : "null"; }
        std::string operator()(const HostTask&) const { return "task"; }
    };
    return std::visit(Visitor{}, value);
}
} // namespace sq
