// The quick readers of resource files against the general parser: whatever they take, they must
// read exactly as the general parser does, and they must take every shipped file.

#include "platform/json/QuickJson.h"

#include "platform/json/JsonTree.h"
#include "platform/resources/Resources.h"
#include "tests/support/JsonCorpus.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

using namespace sq;
using nlohmann::json;

namespace
{
// The value with the kind of every part, so that 5 as an unsigned and 5 as a signed integer differ.
std::string Typed(const json& j)
{
    std::string s = std::to_string(static_cast<int>(j.type()));
    if (j.is_object())
    {
        s += "{";
        for (auto it = j.begin(); it != j.end(); ++it)
            s += json(it.key()).dump() + ":" + Typed(it.value()) + ",";
        return s + "}";
    }
    if (j.is_array())
    {
        s += "[";
        for (const json& e : j)
            s += Typed(e) + ",";
        return s + "]";
    }
    return s + j.dump();
}

// What the quick reader says, checked against the general parser when it takes the text.
bool QuickAgrees(const std::string& text, int maxDepth, std::string& why)
{
    json quick;
    if (!QuickJson::Parse(text, maxDepth, quick)) return false;
    try
    {
        const json general = json::parse(text, nullptr, true, false);
        if (Typed(quick) != Typed(general)) why = "read as " + Typed(quick) + ", not " + Typed(general);
    }
    catch (const json::exception& e)
    {
        why = std::string("taken, but the general parser says ") + e.what();
    }
    return true;
}

// The same for the flat tree, which must also take nothing the quick reader refuses.
bool TreeAgrees(const std::string& text, int maxDepth, std::string& why)
{
    std::optional<JsonTree> tree = JsonTree::Parse(text, maxDepth);
    if (!tree) return false;
    json quick;
    if (!QuickJson::Parse(text, maxDepth, quick))
    {
        why = "taken by the tree but not by the quick reader";
        return true;
    }
    const json general = json::parse(text, nullptr, true, false);
    if (Typed(tree->ToJson(tree->Root())) != Typed(general))
        why = "read as " + Typed(tree->ToJson(tree->Root())) + ", not " + Typed(general);
    return true;
}

// An object of `count` keys, the last the same as the first when `repeat`.
std::string Keys(int count, bool repeat)
{
    std::string s = "{";
    for (int i = 0; i < count; ++i)
    {
        s += i ? ",\"k" : "\"k";
        s += std::to_string(repeat && i == count - 1 ? 0 : i);
        s += "\":";
        s += std::to_string(i);
    }
    return s + "}";
}

// A run of the four blank bytes JSON allows, mixed.
std::string Blanks(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s.push_back(" \n \t  \r "[i % 8]);
    return s;
}

std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}
} // namespace

TEST(QuickJson, TakesOnlyWhatTheGeneralParserReadsTheSameWay)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool quick;
        // The flat tree takes what the quick reader takes, but for a key named twice in an object.
        bool tree = quick;
    } cases[] = {
        {"object", R"( {"a": [1, -2, 0.5, 1e3, -0, true, false, null], "b": {"c": "d"}} )", true},
        {"repeated key keeps the last", R"({"a": 1, "a": 2})", true, false},
        {"a key repeated among many", Keys(40, true), true, false},
        {"many keys", Keys(40, false), true},
        {"the same key in two objects", R"([{"a": 1}, {"a": 2, "b": {"a": 3}}])", true},
        {"escapes in keys and nested values", R"({"a\nb": [{"c\td": "e\"f"}, "\\"], "g": ""})", true},
        {"empty containers", R"({"a": [], "b": {}, "c": [[], {}]})", true},
        {"escapes", R"(["\" \\ \/ \b \f \n \r \t"])", true},
        {"UTF-8 text", "[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\x88\"]", true},
        {"18 digits", "[999999999999999999, -999999999999999999]", true},
        {"floats near the ends", "[2.2250738585072014e-308, 1.7976931348623157e308, 5e-324]", true},
        {"as deep as the cap", Nested(129), true},
        {"deeper than the cap", Nested(130), false},
        {"a \\u escape", R"(["\u00e9"])", false},
        {"19 digits", "[1234567890123456789]", false},
        {"past the range", "[1e999]", false},
        {"a byte order mark", "\xEF\xBB\xBF[1]", false},
        {"a leading zero", "[01]", false},
        {"a trailing comma", "[1,]", false},
        {"a cut-off text", R"({"a": )", false},
        {"an overlong UTF-8 form", "[\"\xC0\xAF\"]", false},
        {"a UTF-16 surrogate in UTF-8", "[\"\xED\xA0\x80\"]", false},
        {"a control character in a string", "[\"a\tb\"]", false},
        {"a NUL after a number", std::string("[1]\0", 4), false},
        {"nothing", "  ", false},
        // Blanks are skipped sixteen bytes at a step: runs shorter, as long as and longer than a
        // step, ending at the text's end, and bytes that look blank but are not.
        {"runs of blanks",
         Blanks(40) + "{\n" + Blanks(15) + R"("a")" + Blanks(16) + ":" + Blanks(17) + "[1," + Blanks(31) +
             "2]" + Blanks(33) + "}" + Blanks(47),
         true},
        {"blanks only", Blanks(40), false},
        {"a form feed after blanks", Blanks(20) + "\f[1]", false},
        {"a vertical tab after blanks", "[1," + Blanks(16) + "\v2]", false},
        {"a NUL after blanks", "[1]" + Blanks(18) + std::string(1, '\0'), false},
        // Strings are scanned sixteen bytes at a step too: what stops the scan at and past a step.
        {"long strings",
         "[\"" + std::string(15, 'a') + "\xC3\xA9" + std::string(14, 'b') + "\\n" + std::string(16, 'c') +
             "\", \"" + std::string(16, 'd') + "\"]",
         true},
        {"a control character deep in a string",
         "[\"" + std::string(20, 'a') + "\x01" + std::string(20, 'a') + "\"]", false},
        {"bad UTF-8 deep in a string",
         "[\"" + std::string(17, 'a') + "\xC0\xAF" + std::string(20, 'a') + "\"]", false},
        {"a string cut off after a step", "[\"" + std::string(40, 'a'), false},
    };
    for (const Case& c : cases)
    {
        std::string why;
        EXPECT_EQ(QuickAgrees(c.text, Resources::MAX_RESOURCE_DEPTH, why), c.quick) << c.name;
        EXPECT_EQ(why, "") << c.name;
        EXPECT_EQ(TreeAgrees(c.text, Resources::MAX_RESOURCE_DEPTH, why), c.tree) << c.name << " (tree)";
        EXPECT_EQ(why, "") << c.name << " (tree)";
    }
}

TEST(QuickJson, EveryCorpusFileItTakesReadsAsTheGeneralParserReadsIt)
{
    for (const auto& [name, text] : JsonCorpus())
    {
        std::string why;
        QuickAgrees(text, Resources::MAX_RESOURCE_DEPTH, why);
        EXPECT_EQ(why, "") << name;
        TreeAgrees(text, Resources::MAX_RESOURCE_DEPTH, why);
        EXPECT_EQ(why, "") << name << " (tree)";
    }
}

TEST(QuickJson, EveryShippedFileTakesTheQuickWay)
{
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SQ_ASSETS_DIR))
    {
        if (entry.path().extension() != ".json") continue;
        ++files;
        std::string why;
        EXPECT_TRUE(QuickAgrees(ReadFileBytes(entry.path()), Resources::MAX_RESOURCE_DEPTH, why))
            << entry.path();
        EXPECT_EQ(why, "") << entry.path();
        EXPECT_TRUE(TreeAgrees(ReadFileBytes(entry.path()), Resources::MAX_RESOURCE_DEPTH, why))
            << entry.path() << " (tree)";
        EXPECT_EQ(why, "") << entry.path() << " (tree)";
    }
    EXPECT_GT(files, 0);
}
