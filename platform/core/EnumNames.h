#pragma once
// Names of an enumeration's values from a table instead of a switch: the table lists the names in
// value order, the values running 0, 1, 2, ... A value outside the table (a cast from bad data)
// gets the caller's fallback. Pair each table with a static_assert on its length, so that a new
// value without a name stops the build as a missing switch case would warn.

#include <cstddef>
#include <type_traits>

namespace sq
{
template <class E, std::size_t N>
constexpr const char* EnumName(const char* const (&names)[N], E value, const char* outside)
{
    static_assert(std::is_enum_v<E>);
    const auto i = static_cast<std::underlying_type_t<E>>(value);
    if constexpr (std::is_signed_v<decltype(i)>)
        if (i < 0) return outside;
    return static_cast<std::size_t>(i) < N ? names[static_cast<std::size_t>(i)] : outside;
}
} // namespace sq
