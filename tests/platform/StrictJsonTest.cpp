// Strict single-value reads: a value of the wrong type or out of range is refused with a text
// that says what was expected and what was there.

#include "platform/json/StrictJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace sq;
using nlohmann::json;
using Problem = StrictJson::Problem;

namespace
{
// A refused row carries 0 as its value, which the test never looks at; value counts only when
// problem is None.
struct IntCase
{
    const char* text;
    int64_t min, max;
    Problem problem;
    int64_t value;
};

// The form of the number decides before its size does: 3.0 is a whole number but parses as a
// float, so it is refused as WrongType and not read as 3. 18446744073709551615 parses as unsigned
// and is above INT64_HIGHEST; converted to int64_t first it would turn into -1.
const IntCase INT_CASES[] = {
    {"5", 0, 10, Problem::None, 5},
    {"0", 0, 10, Problem::None, 0},
    {"10", 0, 10, Problem::None, 10},
    {"-1", 0, 10, Problem::OutOfRange, 0},
    {"11", 0, 10, Problem::OutOfRange, 0},
    {"3.0", 0, 10, Problem::WrongType, 0},
    {"3.5", 0, 10, Problem::WrongType, 0},
    {"\"3\"", 0, 10, Problem::WrongType, 0},
    {"true", 0, 10, Problem::WrongType, 0},
    {"null", 0, 10, Problem::WrongType, 0},
    {"9223372036854775807", 0, StrictJson::INT64_HIGHEST, Problem::None, StrictJson::INT64_HIGHEST},
    {"18446744073709551615", 0, StrictJson::INT64_HIGHEST, Problem::OutOfRange, 0},
    {"-9223372036854775808", StrictJson::INT64_LOWEST, 0, Problem::None, StrictJson::INT64_LOWEST},
};

class StrictInt : public testing::TestWithParam<IntCase>
{
};

TEST_P(StrictInt, AcceptsOnlyIntegerTokensInRange)
{
    const IntCase& c = GetParam();
    // Parsing the text here, instead of building a json value from a C++ number, lets the token as
    // written choose between signed, unsigned and float.
    auto r = StrictJson::Int(json::parse(c.text), c.min, c.max);
    EXPECT_EQ(r.problem, c.problem);
    if (c.problem == Problem::None)
        EXPECT_EQ(r.value, c.value);
    else
        EXPECT_NE(r.Message().find("got"), std::string::npos) << r.Message();
}

// gtest takes only letters, digits and underscores in these names and wants them unique. Texts
// such as "-1" or "3.5" would not do, so the index names the case.
std::string IntCaseName(const testing::TestParamInfo<IntCase>& info)
{
    return "case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrictInt, testing::ValuesIn(INT_CASES), IntCaseName);
} // namespace

TEST(StrictJson, MessagesSayWhatWasExpectedAndWhatWasThere)
{
    // Layer is tried one step outside each end, at 32 and -1. 2147483648 is one more than the
    // largest 32-bit int, and Int32 names no range in its text, unlike Layer.
    struct Case
    {
        StrictJson::Result<int> result;
        const char* message;
    } cases[] = {
        {StrictJson::Layer(json(32)), "expected a layer number 0 to 31, got the number 32"},
        {StrictJson::Layer(json(-1)), "expected a layer number 0 to 31, got the number -1"},
        {StrictJson::Layer(json("9")), "expected a layer number 0 to 31, got the string \"9\""},
        {StrictJson::Int32(json(2147483648LL)), "expected an integer, got the number 2147483648"},
        {StrictJson::Int32(json::array()), "expected an integer, got an array"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(c.result);
        EXPECT_EQ(c.result.Message(), c.message);
    }
    EXPECT_EQ(StrictJson::Layer(json(31)).value, 31);
    // Int called with bounds puts them into the text, so the caller's own range shows up in the
    // message.
    EXPECT_EQ(StrictJson::Int(json(40), 0, 31).Message(),
              "expected an integer from 0 to 31, got the number 40");
}

TEST(StrictJson, NumbersStringsBooleansAndChoices)
{
    EXPECT_DOUBLE_EQ(StrictJson::Number(json(0.25), 0.0, 1.0).value, 0.25);
    EXPECT_EQ(StrictJson::Number(json(1.5), 0.0, 1.0).problem, Problem::OutOfRange);
    EXPECT_EQ(StrictJson::Number(json(1.5), 0.0, 1.0).Message(),
              "expected a number from 0 to 1, got the number 1.5");
    // With no bounds given the range of a float still applies: 1e39 is beyond its largest value,
    // about 3.4e38.
    EXPECT_EQ(StrictJson::Number(json(1e39)).problem, Problem::OutOfRange);
    EXPECT_EQ(StrictJson::Number(json("1")).Message(), "expected a number, got the string \"1\"");

    // A result converts to bool by whether the read worked, not by the value read, so a false that
    // was read well counts as true here.
    EXPECT_TRUE(StrictJson::Bool(json(false)));
    EXPECT_EQ(StrictJson::Bool(json(0)).Message(), "expected true or false, got the number 0");

    EXPECT_EQ(StrictJson::String(json("")).problem, Problem::None);
    // The second argument says whether an empty string will do. Its refusal is OutOfRange, since
    // the type was right.
    EXPECT_EQ(StrictJson::String(json(""), false).problem, Problem::OutOfRange);
    EXPECT_EQ(StrictJson::String(json(5)).Message(), "expected a string, got the number 5");

    auto up = StrictJson::Choice(json("up"), {"down", "move", "up"});
    ASSERT_TRUE(up);
    // The value is the index in the list as the caller wrote it, so "up", the third entry, gives
    // 2. Reordering the list changes the result.
    EXPECT_EQ(up.value, 2u);
    auto press = StrictJson::Choice(json("press"), {"down", "move", "up"});
    EXPECT_EQ(press.problem, Problem::OutOfRange);
    EXPECT_EQ(press.Message(), R"(expected "down", "move" or "up", got the string "press")");
    EXPECT_EQ(StrictJson::Choice(json(1), {"down", "up"}).problem, Problem::WrongType);
}

TEST(StrictJson, LongStringsAreCutInMessages)
{
    auto r = StrictJson::Bool(json(std::string(5000, 'x')));
    EXPECT_LT(r.Message().size(), 100u) << r.Message();
    // The dots stand inside the closing quote, so a cut string still reads as a quoted one.
    EXPECT_NE(r.Message().find("...\""), std::string::npos);
}

TEST(StrictJson, MemberIsNullOnlyWhenAbsent)
{
    // "a" is there and holds null, which must give a pointer to a null value. The absent "c", and
    // a lookup in something that is no object, give nullptr.
    json doc = json::parse(R"({"a": null, "b": 1})");
    ASSERT_NE(StrictJson::Member(doc, "a"), nullptr);
    EXPECT_TRUE(StrictJson::Member(doc, "a")->is_null());
    EXPECT_EQ(StrictJson::Member(doc, "c"), nullptr);
    EXPECT_EQ(StrictJson::Member(json::array(), "a"), nullptr);
}
