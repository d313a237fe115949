// Parsing untrusted JSON: the JSONTestSuite corpus and the traps it does not cover.

#include "platform/json/SafeJson.h"

#include "tests/support/JsonCorpus.h"

#include <gtest/gtest.h>

using namespace sq;

namespace
{
// The depth counts repeats of the opening text, around a single 1. An opening such as {"a":[ adds
// two levels per repeat.
std::string Nested(int depth, const char* open = "[", const char* close = "]")
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += "1";
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}
} // namespace

TEST(SafeJson, EveryFileOfTheJsonTestSuiteIsJudgedWithoutThrowing)
{
    const std::vector<CorpusFile> corpus = JsonCorpus();
    // Guards against a missing or partly read corpus, with which the loop below would pass having
    // judged little or nothing.
    ASSERT_EQ(corpus.size(), JSON_CORPUS_FILES);
    int accepted = 0, rejected = 0;
    for (const auto& [name, text] : corpus)
    {
        JsonParseResult<nlohmann::json> plain;
        JsonParseResult<nlohmann::ordered_json> ordered;
        ASSERT_NO_THROW(plain = SafeJson::Parse(text)) << name;
        ASSERT_NO_THROW(ordered = SafeJson::ParseOrdered(text)) << name;
        // Both entry points must give the same verdict; they differ in the kind of value built,
        // not in what they take.
        EXPECT_EQ(bool(plain), bool(ordered)) << name;
        // The error text is empty exactly when there is a value, so a caller may test either.
        EXPECT_EQ(plain.error.empty(), bool(plain)) << name;
        if (plain)
        {
            ++accepted;
            // Whatever was accepted is safe to copy and print.
            nlohmann::json copy = *plain.value;
            EXPECT_NO_THROW(copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << name;
        }
        else
            ++rejected;

        // The first letter of a corpus name gives the expected verdict: y must be accepted, n must
        // be refused. For names with another first letter either verdict will do, as long as
        // nothing throws. A y text nested past the depth limit is the exception and must be
        // refused.
        if (name[0] == 'y' && BracketDepth(text) <= SafeJson::MAX_DEPTH)
        {
            EXPECT_TRUE(plain) << name << ": " << plain.error;
        }
        else if (name[0] == 'y')
        {
            EXPECT_FALSE(plain) << name;
        }
        else if (name[0] == 'n')
        {
            EXPECT_FALSE(plain) << name << " was accepted as " << plain.value->dump();
        }
    }
    RecordProperty("accepted", accepted);
    RecordProperty("rejected", rejected);
}

TEST(SafeJson, DepthIsLimitedToSixtyFourLevels)
{
    EXPECT_TRUE(SafeJson::Parse(Nested(SafeJson::MAX_DEPTH)));
    // 32 repeats of an object holding an array make exactly 64 levels, so both kinds of bracket
    // count towards one limit.
    EXPECT_TRUE(SafeJson::Parse(Nested(SafeJson::MAX_DEPTH / 2, "{\"a\":[", "]}")));
    // One level past the limit, then depths far beyond it. The error must name the depth, so a
    // refusal for another reason does not pass.
    for (int depth : {SafeJson::MAX_DEPTH + 1, 100000, 500000})
    {
        auto result = SafeJson::Parse(Nested(depth));
        EXPECT_FALSE(result) << depth;
        EXPECT_NE(result.error.find("deeper than 64"), std::string::npos) << result.error;
    }
    // 33 repeats of two levels make 66, the first count of such pairs over the limit.
    EXPECT_FALSE(SafeJson::ParseOrdered(Nested(33, "{\"a\":[", "]}")));
}

TEST(SafeJson, SizeIsCapped)
{
    // Blanks between brackets are a valid empty array, so only the size can cause the refusal: the
    // text is two bytes over the default cap.
    std::string big = "[" + std::string(SafeJson::DEFAULT_MAX_BYTES, ' ') + "]";
    auto result = SafeJson::Parse(big);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("over the limit"), std::string::npos) << result.error;
    // The cap is inclusive: five bytes pass with a limit of 5 and fail with a limit of 4.
    EXPECT_TRUE(SafeJson::Parse("[1,2]", 5));
    EXPECT_FALSE(SafeJson::Parse("[1,2]", 4));
}

// One refused text with the part of the error that must appear. The name also becomes the name of
// the test.
struct BadText
{
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes of the text, some of which are not valid UTF-8.
    friend void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string text;
    const char* errorPart;
};

class SafeJsonBadTextTest : public ::testing::TestWithParam<BadText>
{
};

TEST_P(SafeJsonBadTextTest, IsRejectedWithAReason)
{
    auto result = SafeJson::Parse(GetParam().text);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find(GetParam().errorPart), std::string::npos) << result.error;
    EXPECT_FALSE(SafeJson::ParseOrdered(GetParam().text));
}

// Texts holding a NUL pass their length to std::string, which would otherwise stop at the first
// NUL and leave a different text. Offsets count bytes from zero: in ["caf\xe9"] the bracket is 0,
// the quote 1, the letters 2 to 4, and the bad byte 5.
const BadText BAD_TEXTS[] = {
    {"NulAfterNumber", std::string("123\0", 4), "NUL byte at offset 3"},
    {"NulAfterObject", std::string("{\"a\":1}\0{", 9), "NUL byte at offset 7"},
    {"NulInString", std::string("[\"a\0b\"]", 7), "NUL byte"},
    {"Latin1InString", "[\"caf\xe9\"]", "invalid UTF-8 at offset 5"},
    {"OverlongSlash", "[\"\xc0\xaf\"]", "invalid UTF-8"},
    {"EncodedSurrogate", "[\"\xed\xa0\x80\"]", "invalid UTF-8"},
    {"AboveU10FFFF", "[\"\xf4\x90\x80\x80\"]", "invalid UTF-8"},
    {"TruncatedSequence", "[\"\xe2\x82\"]", "invalid UTF-8"},
    {"LoneSurrogateEscape", "[\"\\ud800\"]", "surrogate"},
    {"Empty", "", "line 1"},
    {"TrailingGarbage", "{} x", "end of input"},
    {"Comment", "[1] // note", "end of input"},
};

// GoogleTest allows only letters, digits and underscores in these names and needs them unique,
// which binds the names in the table.
INSTANTIATE_TEST_SUITE_P(Texts, SafeJsonBadTextTest, ::testing::ValuesIn(BAD_TEXTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeJson, GoodTextKeepsItsContent)
{
    auto ordered = SafeJson::ParseOrdered(R"({"vip":false,"coins":460,"skinProgress":0.1666666716337204,)"
                                          R"("ownedSkins":["Default"],"name":"Gr\u00fc\u00dfe ✓"})");
    ASSERT_TRUE(ordered) << ordered.error;
    // The first key written comes first. The plain json type sorts its keys and would begin with
    // "coins".
    EXPECT_EQ(ordered.value->begin().key(), "vip");
    EXPECT_EQ((*ordered.value)["coins"], 460);
    // The decimal text is a float written out at double precision, and narrowing it must give that
    // float back.
    EXPECT_EQ((*ordered.value)["skinProgress"].get<float>(), 0.16666667f);
    EXPECT_EQ((*ordered.value)["name"], "Grüße ✓");
    EXPECT_TRUE(ordered.error.empty());
}

TEST(SafeJson, ParseOrderedObjectAcceptsOnlyAnObject)
{
    // A marker that must survive, showing that a successful parse does not write to the error.
    std::string error = "untouched";
    auto good = SafeJson::ParseOrderedObject(R"({"b":1,"a":2})", &error);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->begin().key(), "b");
    EXPECT_EQ(error, "untouched");

    struct NotObjectCase
    {
        std::string text;
        const char* errorPart;
    };
    for (const NotObjectCase& c :
         {NotObjectCase{"[1,2]", "expected an object, got array"},
          NotObjectCase{"\"user\"", "expected an object, got string"},
          NotObjectCase{"42", "expected an object, got number"},
          NotObjectCase{"null", "expected an object, got null"}, NotObjectCase{R"({"a":1)", "end of input"},
          NotObjectCase{std::string("{}\0", 3), "NUL byte"}})
    {
        // Emptied for each case, so that a message from the case before cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(SafeJson::ParseOrderedObject(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_FALSE(SafeJson::ParseOrderedObject(c.text, nullptr)) << c.text;
    }
    // The last argument is the size limit: the two bytes of {} fit a limit of 2 and fail at 1. A
    // null error pointer is allowed both on success and, as in the loop above, on failure.
    EXPECT_TRUE(SafeJson::ParseOrderedObject("{}", nullptr, 2));
    EXPECT_FALSE(SafeJson::ParseOrderedObject("{}", &error, 1));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
}
