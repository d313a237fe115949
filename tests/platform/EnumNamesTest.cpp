// Enumeration names from a table: every listed value gets its name, anything cast from bad data
// gets the caller's fallback, for signed and unsigned enumerations alike.

#include "platform/core/EnumNames.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <string_view>

namespace
{
enum class Signed : int32_t
{
    A,
    B,
    C
};
enum class Unsigned : uint8_t
{
    A,
    B
};
constexpr const char* SIGNED_NAMES[] = {"A", "B", "C"};
constexpr const char* UNSIGNED_NAMES[] = {"A", "B"};
// The lookup works at compile time too, so tables can be checked where they are written.
static_assert(std::string_view(sq::EnumName(SIGNED_NAMES, Signed::C, "?")) == "C");
} // namespace

TEST(EnumNames, ListedValuesGetTheirNamesAndEverythingElseTheFallback)
{
    const struct
    {
        int value;
        const char* expected;
    } signedCases[] = {{0, "A"}, {1, "B"}, {2, "C"}, {3, "?"}, {-1, "?"}, {INT32_MIN, "?"}, {INT32_MAX, "?"}};
    for (const auto& c : signedCases)
        EXPECT_STREQ(sq::EnumName(SIGNED_NAMES, static_cast<Signed>(c.value), "?"), c.expected) << c.value;

    EXPECT_STREQ(sq::EnumName(UNSIGNED_NAMES, Unsigned::B, "?"), "B");
    EXPECT_STREQ(sq::EnumName(UNSIGNED_NAMES, static_cast<Unsigned>(2), "?"), "?");
    EXPECT_STREQ(sq::EnumName(UNSIGNED_NAMES, static_cast<Unsigned>(255), "?"), "?");
    EXPECT_EQ(sq::EnumName(UNSIGNED_NAMES, static_cast<Unsigned>(7), nullptr), nullptr);
}
