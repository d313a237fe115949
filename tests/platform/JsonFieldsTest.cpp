// Typed record readers: every bad member falls back to its default and the rest still read.

#include "platform/json/JsonFields.h"

#include "platform/json/SafeJson.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>

using namespace sq;

namespace
{
// One value for member "v" and what ReadInt must make of it.
struct IntCase
{
    // GoogleTest calls this to print the parameter. It covers the absent case because streaming a
    // null char pointer is undefined.
    friend void PrintTo(const IntCase& c, std::ostream* os) { *os << (c.member ? c.member : "(absent)"); }
    const char* member; // the JSON text of the member's value; nullptr leaves the member out
    int32_t expected;   // with default -7 and the range [-1000, 1000]
    // Whether a problem must be reported. An absent member and a null both give the default
    // silently.
    bool problem;
};

// Whole numbers count as integers however they are written, so 3.0 and 2e2 read as 3 and 200,
// while 3.5 and 1e-300 are refused. The long numbers sit on either side of the 32-bit and 64-bit
// limits, where a careless cast would wrap into the range: 18446744073709551615 would become -1.
// Out of range values give the default of -7 and are not clamped to 1000 or -1000.
const IntCase INT_CASES[] = {
    {"5", 5, false},
    {"-1000", -1000, false},
    {"1000", 1000, false},
    {"3.0", 3, false},
    {"2e2", 200, false},
    {"-0.0", 0, false},
    {nullptr, -7, false},
    {"null", -7, false},
    {"1001", -7, true},
    {"-1001", -7, true},
    {"3.5", -7, true},
    {"2147483648", -7, true},
    {"9223372036854775807", -7, true},
    {"9223372036854775808", -7, true},
    {"18446744073709551615", -7, true},
    {"18446744073709551616", -7, true},
    {"-9223372036854775809", -7, true},
    {"1e300", -7, true},
    {"-1e300", -7, true},
    {"1e-300", -7, true},
    {"\"5\"", -7, true},
    {"true", -7, true},
    {"[5]", -7, true},
    {"{\"v\":5}", -7, true},
};

class JsonReadIntTest : public ::testing::TestWithParam<IntCase>
{
};

// Puts "v" between two good members, so "3.5" gives {"before":1,"v":3.5,"after":2}. The neighbours
// then show whether a bad value disturbs the rest of the record.
std::string RecordWith(const char* member)
{
    std::string text = R"({"before":1)";
    if (member) text += std::string(R"(,"v":)") + member;
    return text + R"(,"after":2})";
}
} // namespace

TEST_P(JsonReadIntTest, ReadsOrFallsBack)
{
    const IntCase& c = GetParam();
    auto parsed = SafeJson::Parse(RecordWith(c.member));
    // The readers must work alike on nlohmann's plain and ordered objects, so each case is read
    // from both.
    auto ordered = SafeJson::ParseOrdered(RecordWith(c.member));
    ASSERT_TRUE(parsed) << parsed.error;
    JsonFields::Problems problems;
    EXPECT_EQ(JsonFields::ReadInt(*parsed.value, "v", -7, -1000, 1000, &problems), c.expected);
    // Passes no problem list, which is allowed, and so keeps the count below to one report per bad
    // value.
    EXPECT_EQ(JsonFields::ReadInt(*ordered.value, "v", -7, -1000, 1000), c.expected);
    ASSERT_EQ(problems.size(), c.problem ? 1u : 0u);
    if (c.problem)
    {
        EXPECT_NE(problems[0].find("field \"v\""), std::string::npos) << problems[0];
    }
    // Neighbours are untouched by a bad member.
    EXPECT_EQ(JsonFields::ReadInt(*parsed.value, "before", 0), 1);
    EXPECT_EQ(JsonFields::ReadInt(*parsed.value, "after", 0), 2);
}

namespace
{
// Names a case after its member's JSON text, spelled with the letters a test name allows.
std::string MemberName(const ::testing::TestParamInfo<IntCase>& info)
{
    // GoogleTest needs names that are unique and made of letters, digits and underscores. "-1e300"
    // becomes minus1e300 and {"v":5} becomes object_qvq_5. Characters without a branch, such as
    // closing brackets, are dropped, so a new case that differs in those alone would clash.
    if (!info.param.member) return "absent";
    std::string name;
    for (const char* c = info.param.member; *c; ++c)
    {
        // The cast matters because isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (*c == '-')
            name += "minus";
        else if (*c == '.' || *c == ':')
            name += "_";
        else if (*c == '"')
            name += "q";
        else if (*c == '[')
            name += "array_";
        else if (*c == '{')
            name += "object_";
    }
    return name;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Members, JsonReadIntTest, ::testing::ValuesIn(INT_CASES), MemberName);

TEST(JsonFields, FullIntRangeReadsItsEnds)
{
    auto j = nlohmann::json::parse(R"({"lo":-2147483648,"hi":2147483647,"big":2147483648})");
    // With no range given, the limits are those of int32_t, both ends included.
    EXPECT_EQ(JsonFields::ReadInt(j, "lo", 0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(JsonFields::ReadInt(j, "hi", 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(JsonFields::ReadInt(j, "big", 0), 0);
    // A positive-only range also refuses large unsigned and small values.
    EXPECT_EQ(JsonFields::ReadInt(j, "hi", 9, 10, 20), 9);
    // The default 9 lies outside the range 10 to 20 on purpose. It is returned unchecked, and
    // getting it back shows that 5 was refused and not raised to 10.
    EXPECT_EQ(JsonFields::ReadInt(nlohmann::json::parse(R"({"u":5})"), "u", 9, 10, 20), 9);
}

TEST(JsonFields, FloatsReadInRangeAndNeverOverflow)
{
    auto j = nlohmann::json::parse(
        R"({"f":0.1666666716337204,"i":3,"huge":1e300,"tiny":-1e300,"big":18446744073709551615,"s":"1","neg":-2})");
    // Exact comparison works here because the text is the double form of the float nearest to 1/6.
    EXPECT_EQ(JsonFields::ReadFloat(j, "f", -1.0f), 0.16666667f);
    EXPECT_EQ(JsonFields::ReadFloat(j, "i", -1.0f), 3.0f);
    // A float cannot hold 2^64 - 1, so both sides round to 2^64. Losing precision is accepted,
    // leaving the range is not.
    EXPECT_EQ(JsonFields::ReadFloat(j, "big", -1.0f), 18446744073709551615.0f);
    JsonFields::Problems problems;
    // 1e300 is a valid double but too large for a float, so it gives the default where a plain
    // cast would not yield a finite value.
    EXPECT_EQ(JsonFields::ReadFloat(j, "huge", -1.0f, -FLT_MAX, FLT_MAX, &problems), -1.0f);
    EXPECT_EQ(JsonFields::ReadFloat(j, "tiny", -1.0f, -FLT_MAX, FLT_MAX, &problems), -1.0f);
    EXPECT_EQ(JsonFields::ReadFloat(j, "s", -1.0f, -FLT_MAX, FLT_MAX, &problems), -1.0f);
    // Refused and not clamped: -2 gives the default 0.5, not the lower limit 0.
    EXPECT_EQ(JsonFields::ReadFloat(j, "neg", 0.5f, 0.0f, 1.0f, &problems), 0.5f);
    EXPECT_EQ(JsonFields::ReadFloat(j, "missing", 0.5f, 0.0f, 1.0f, &problems), 0.5f);
    // huge, tiny, s and neg. The missing member reports nothing.
    EXPECT_EQ(problems.size(), 4u);
}

TEST(JsonFields, BoolsAndStringsTakeOnlyTheirOwnType)
{
    auto j = nlohmann::ordered_json::parse(R"({"t":true,"one":1,"s":"Frog","n":5,"null":null,"empty":""})");
    JsonFields::Problems problems;
    EXPECT_TRUE(JsonFields::ReadBool(j, "t", false, &problems));
    EXPECT_FALSE(JsonFields::ReadBool(j, "one", false, &problems));
    EXPECT_TRUE(JsonFields::ReadBool(j, "null", true, &problems));
    EXPECT_EQ(JsonFields::ReadString(j, "s", "Default", &problems), "Frog");
    // An empty string is a real value and does not bring in the default.
    EXPECT_EQ(JsonFields::ReadString(j, "empty", "Default", &problems), "");
    EXPECT_EQ(JsonFields::ReadString(j, "n", "Default", &problems), "Default");
    EXPECT_EQ(JsonFields::ReadString(j, "null", "Default", &problems), "Default");
    ASSERT_EQ(problems.size(), 2u);
    // The text is compared in full, so a change of wording in the readers must be made here too.
    EXPECT_EQ(problems[0], R"(field "one": expected true or false, got 1)");
    EXPECT_EQ(problems[1], R"(field "n": expected a string, got 5)");
}

TEST(JsonFields, ArraysKeepTheirGoodElements)
{
    auto j = nlohmann::json::parse(
        R"({"a":[1,2.0,"3",4.5,1e300,-5,[6],7],"notArray":{"x":1},"skins":["Default",3,"Frog",null]})");
    JsonFields::Problems problems;
    // Elements are judged one by one: 1, 2.0, -5 and 7 stay in order, while "3", 4.5, 1e300 and
    // [6] are dropped with a problem each. The default {9} is not mixed in.
    EXPECT_EQ(JsonFields::ReadIntArray(j, "a", {9}, -10, 10, &problems), (std::vector<int32_t>{1, 2, -5, 7}));
    EXPECT_EQ(problems.size(), 4u);
    // The default array stands in when the member is missing or is no array at all.
    EXPECT_EQ(JsonFields::ReadIntArray(j, "notArray", {9}), std::vector<int32_t>{9});
    EXPECT_EQ(JsonFields::ReadIntArray(j, "missing", {9}), std::vector<int32_t>{9});
    EXPECT_EQ(JsonFields::ReadStringArray(j, "skins", {}), (std::vector<std::string>{"Default", "Frog"}));
    // One string among the numbers is enough to replace the default, leaving just "3".
    EXPECT_EQ(JsonFields::ReadStringArray(j, "a", {"x"}), std::vector<std::string>{"3"});
}

TEST(JsonFields, ANonObjectRecordGivesEveryDefault)
{
    // Arrays, numbers, strings and null have no named members, so they count as a record without
    // "v", and no exception may reach the caller.
    for (const char* text : {"[1,2]", "5", "\"v\"", "null"})
    {
        auto j = nlohmann::json::parse(text);
        EXPECT_EQ(JsonFields::ReadInt(j, "v", 3), 3) << text;
        EXPECT_EQ(JsonFields::ReadString(j, "v", "d"), "d") << text;
        EXPECT_EQ(JsonFields::ReadIntArray(j, "v", {1}), std::vector<int32_t>{1}) << text;
    }
}
