#pragma once
// Reading what is left of a damaged JSON record. When a stored object no longer parses as a whole
// (a flipped byte, invalid UTF-8 inside one string, a cut-off end), its top-level members are
// found one by one and each value is checked on its own; arrays that fail as a whole keep the
// elements that read on their own. The members that survive come back as a clean object text, so
// the record's ordinary reader applies to them unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
class JsonSalvage
{
public:
    // Larger texts are not searched.
    static constexpr size_t MAX_TEXT_BYTES = 4 * 1024 * 1024;

    // A compact JSON object of the members that read cleanly, in the order found (a repeated name
    // keeps its first clean value); empty when no member survives. What was given up is described
    // in `problems` when given, without quoting the damaged bytes.
    static std::string Object(std::string_view text, std::vector<std::string>* problems = nullptr);
};
} // namespace sq
