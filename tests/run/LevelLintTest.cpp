// The level checks on small made-up levels: each fault named by file, object and field.

#include "run/LevelLint.h"

#include "level/Element.h"
#include "level/PatternCensus.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace sq;
namespace fs = std::filesystem;

namespace
{
// Does nothing when hit. It counts as growth through the IGrowthPickup interface alone, so the
// test levels need no real pickups.
class LintPickup : public ComponentT<LintPickup, Element>, public IGrowthPickup
{
public:
    static constexpr const char* TYPE = "LintPickup";
    void Init() override {}
    void OnHit(IPlayerCollider&) override {}
};

// A row with a single slot whose strength is set by the level text. A negative least stands for an
// empty slot, which asks for no growth.
class LintRow : public ComponentT<LintRow, Element>, public IStrengthBlock
{
public:
    static constexpr const char* TYPE = "LintRow";
    int least = 0;
    // The base class goes first, so that the fields of Element are read from the level text as
    // well as least.
    void Fields(FieldVisitor& v) override
    {
        Element::Fields(v);
        v.Field("least", least);
    }
    void Init() override {}
    void OnHit(IPlayerCollider&) override {}
    // The raw number, which can be more than a run ever asks for: with least at 5 this gives 5,
    // while MostDemandingMinValue gives 2. The cases below hold the lint to the second.
    int MinValue() const override { return least; }
    // Above 2 the strength is drawn at run time, 0 to 2.
    int MostDemandingMinValue() const override { return std::min(least, 2); }
    int ValueCount() const override { return 1; }
};
// The level texts name their components by type, so these two must be registered under the names
// that Node is given.
SQ_REGISTER_COMPONENT(LintPickup)
SQ_REGISTER_COMPONENT(LintRow)

std::string Node(const std::string& name, const std::string& type, float position,
                 const std::string& extra = "")
{
    // The extra text is pasted in straight after the position, inside the component, so it must
    // begin with a comma, as in ,"least":2.
    return R"({"name":")" + name + R"(","components":[{"type":")" + type + R"(","position":)" +
           std::to_string(position) + extra + "}]}";
}

// A level of one straight road carrying `elements`.
std::string LevelWith(const std::string& elements, float speed = 10.0f, float length = 80.0f)
{
    // The elements are nodes joined by commas, with none at either end. The names L and Road are
    // the start of the object paths that the cases expect, such as L/Road/Row.
    return R"({"name":"L","components":[{"type":"Level"}],"children":[{"name":"Road","components":[{"type":"GroupPath","speed":)" +
           std::to_string(speed) + R"(,"points":[[0,0,0],[0,0,)" + std::to_string(length) +
           R"(]]},{"type":"MeshFilter"}],"children":[)" + elements + "]}]}";
}

// Each test has its own scratch folder as the resource root, so the lint sees only the files that
// the test writes.
struct LevelLintTest : ::testing::Test
{
    ScratchDir scratch;
    // Taken from scratch, so it has to be declared after it.
    fs::path dir = scratch.Path();
    World world;

    LevelLintTest()
    {
        world.MakeCurrent();
        world.CreateScene("Lint");
        fs::create_directories(dir / "Levels");
        world.resources().SetRoot(dir);
    }
    // Takes a resource path without the extension, as the lint does. Only the Levels folder is
    // made beforehand, and a file stream creates no folders. The stream is a temporary that closes
    // at the end of the statement, so the file is complete before anything reads it.
    void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(dir / (path + ".json")) << text;
    }
    // A new LevelLint for each call keeps the problems of one level out of the next one's list.
    std::vector<LintProblem> LintResource(const std::string& path)
    {
        LevelLint lint(world);
        lint.CheckLevelResource(path);
        return lint.Problems();
    }
};
} // namespace

TEST_F(LevelLintTest, EachFaultOfALevelIsNamedByObjectAndField)
{
    // Two pickups at 10 and 12, ahead of the rows at 30: enough growth for a strength of two, and
    // not for more.
    const std::string two = Node("P1", "LintPickup", 10) + "," + Node("P2", "LintPickup", 12);
    struct Case
    {
        const char* what;
        std::string level;
        std::string object; // empty: no problem expected
        std::string field;
    };
    // Growth is a balance kept along the road: a pickup adds one and a row takes what it asks for.
    // In the case of two rows, the pickups give 2, Row1 at 30 takes both, and Row2 at 40 asks for
    // 1 with 0 left. Pickups at 2 and 5.9 lie behind the start and add nothing, while one at 6
    // counts. A random row with least 5 asks for 2, so two pickups satisfy it and one does not.
    const Case cases[] = {
        {"growth before strength", LevelWith(two + "," + Node("Row", "LintRow", 30, R"(,"least":2)")), "",
         ""},
        {"an empty slot needs no growth", LevelWith(Node("Row", "LintRow", 30, R"(,"least":-1)")), "", ""},
        {"strength before growth", LevelWith(Node("Row", "LintRow", 5, R"(,"least":2)") + "," + two),
         "L/Road/Row", "values"},
        {"strength beyond the growth",
         LevelWith(Node("P1", "LintPickup", 10) + "," + Node("Row", "LintRow", 30, R"(,"least":2)")),
         "L/Road/Row", "values"},
        {"a random strength asks for the most it can draw, not its raw number",
         LevelWith(two + "," + Node("Row", "LintRow", 30, R"(,"least":5)")), "", ""},
        {"a random strength asks for two",
         LevelWith(Node("P1", "LintPickup", 10) + "," + Node("Row", "LintRow", 30, R"(,"least":5)")),
         "L/Road/Row", "values"},
        {"growth behind the start is never met",
         LevelWith(Node("P1", "LintPickup", 2) + "," + Node("P2", "LintPickup", 5.9f) + "," +
                   Node("Row", "LintRow", 30, R"(,"least":1)")),
         "L/Road/Row", "values"},
        {"growth at the start is met",
         LevelWith(Node("P1", "LintPickup", 6) + "," + Node("Row", "LintRow", 30, R"(,"least":1)")), "", ""},
        {"growth spent by an earlier row",
         LevelWith(two + "," + Node("Row1", "LintRow", 30, R"(,"least":2)") + "," +
                   Node("Row2", "LintRow", 40, R"(,"least":1)")),
         "L/Road/Row2", "values"},
        {"a section that never ends", LevelWith(two, 0.0f), "L/Road", "speed"},
        {"a growth pattern without growth",
         LevelWith(
             R"({"name":"Baby","components":[{"type":"GroupElement","position":20},{"type":"ElementInfo","id":"baby9"}],"children":[)" +
             Node("Row", "LintRow", 0, R"(,"least":-1)") + "]}"),
         "L/Road/Baby", "children"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Write("Levels/Case", c.level);
        // The cases share one resource path, so without this a later case could be checked against
        // the text of an earlier one.
        world.resources().ClearCache();
        auto problems = LintResource("Levels/Case");
        if (c.object.empty())
        {
            // The message is built only when the check fails, and then the list is not empty, so
            // front() has something to return.
            EXPECT_TRUE(problems.empty()) << problems.front().Line();
            continue;
        }
        // Here the count can also be wrong by being zero, so the message must look before it takes
        // the first problem.
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems.front().Line());
        EXPECT_EQ(problems[0].object, c.object);
        EXPECT_EQ(problems[0].field, c.field);
        EXPECT_NE(problems[0].file.find("Case.json"), std::string::npos);
        // Searching backwards from position 0 finds the text only at the very start, so this
        // checks that the line begins with file, object and field, in that order.
        EXPECT_EQ(problems[0].Line().rfind(problems[0].file + ": " + c.object + ": " + c.field + ": ", 0),
                  0u);
    }
}

TEST_F(LevelLintTest, LevelsThatCannotBeBuiltAreOneLineEach)
{
    Write("Levels/Missing",
          R"({"name":"M","components":[{"type":"Level"}],"children":[{"template":"Sections/Nowhere"}]})");
    Write("Levels/Bare", R"({"name":"B","components":[{"type":"Level"}]})");
    Write("Levels/NotALevel", R"({"name":"N"})");
    // Four ways to fail: a child template that does not exist, a level without a road, a root
    // without a Level component, and a file that was never written.
    for (const char* path : {"Levels/Missing", "Levels/Bare", "Levels/NotALevel", "Levels/Absent"})
    {
        SCOPED_TRACE(path);
        auto problems = LintResource(path);
        // Exactly one, so a level that fails to build must not bring further problems in its wake.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_FALSE(problems[0].message.empty());
    }
}

TEST_F(LevelLintTest, TheCatalogueIsCompleteAndNoTwoLevelsShareALayout)
{
    Write("Levels/Level1", LevelWith(Node("P", "LintPickup", 10)));
    Write("Levels/Level2", LevelWith(Node("P", "LintPickup", 20)));
    Write("Levels/Level3", LevelWith(Node("P", "LintPickup", 10))); // as level 1
    LevelLint lint(world);
    // Asks for levels 1 to 4, of which the fourth has no file.
    lint.CheckCatalogue(4);
    std::vector<std::string> lines;
    for (const auto& p : lint.Problems())
        lines.push_back(p.Line());
    // The problems come in level order. Of two equal levels only the later one is reported, and
    // its line names the earlier; level 2 differs just by its pickup's position and passes.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("Level3.json"), std::string::npos);
    EXPECT_NE(lines[0].find("the same layout as Levels/Level1"), std::string::npos);
    EXPECT_NE(lines[1].find("Levels/Level4"), std::string::npos);
    // The absent level counts as checked too.
    EXPECT_EQ(lint.LevelsChecked(), 4);
}

TEST_F(LevelLintTest, TheGeneratorsPoolsMustLoadAndCarryWhatTheyPromise)
{
    Write("Level", R"({"name":"G","components":[{"type":"Level"}]})");
    Write("Road", R"({"name":"R","components":[{"type":"GroupPath","points":[[0,0,0],[0,0,100]]}]})");
    Write("Baby", R"({"name":"B","components":[{"type":"GroupElement"}],"children":[)" +
                      Node("P", "LintPickup", 0) + "]}");
    // A growth pattern in shape, but its only child is an empty slot, so it holds no growth.
    Write("Barren", R"({"name":"B","components":[{"type":"GroupElement"}],"children":[)" +
                        Node("R", "LintRow", 0, R"(,"least":-1)") + "]}");
    Write("Row", R"({"name":"C","components":[{"type":"GroupElement"}],"children":[)" +
                     Node("R", "LintRow", 0, R"(,"least":1)") + "]}");
    Write("One", Node("One", "LintPickup", 0));
    Write(
        "Generator",
        R"({"name":"Gen","components":[{"type":"ElementAnalysis","levelTemplate":"Level","groupPaths":["Road"],
        "babyPatterns":["Baby","Barren"],"colorPatterns":["Row","One"],"blockPatterns":["One"],
        "obstaclePatterns":["One","Nowhere"],"singlePatterns":["One"],"megaKicker":"One"}]})");
    LevelLint lint(world);
    lint.CheckGenerator("Generator");
    // Three entries are each named twice, once for being an undrawn last entry and once for a
    // fault of their own: Barren has no growth, One in the color pool has no strength row, and
    // Nowhere has no file. Pools with a single entry, such as blockPatterns, are not reported. The
    // comparison also fixes the order of the problems.
    std::vector<std::string> fields;
    for (const auto& p : lint.Problems())
        fields.push_back(p.field);
    // Each last entry is found nowhere else in its pool, so it is never drawn; and still the undrawn
    // last growth pattern must carry growth, and a pool entry must load.
    EXPECT_EQ(fields,
              (std::vector<std::string>{"babyPatterns[1]", "colorPatterns[1]", "obstaclePatterns[1]",
                                        "babyPatterns[1]", "colorPatterns[1]", "obstaclePatterns[1]"}));
}

TEST_F(LevelLintTest, APatternThatCanNeverBeDrawnIsNamedAndARepeatedLastEntryIsNot)
{
    Write("Level", R"({"name":"G","components":[{"type":"Level"}]})");
    Write("Road", R"({"name":"R","components":[{"type":"GroupPath","points":[[0,0,0],[0,0,100]]}]})");
    Write("Baby", R"({"name":"B","components":[{"type":"GroupElement"}],"children":[)" +
                      Node("P", "LintPickup", 0) + "]}");
    Write("Row", R"({"name":"C","components":[{"type":"GroupElement"}],"children":[)" +
                     Node("R", "LintRow", 0, R"(,"least":1)") + "]}");
    Write("One", Node("One", "LintPickup", 0));
    // Wall has the same contents as One apart from the name, so nothing but its place in the pool
    // can set the two apart.
    Write("Wall", Node("Wall", "LintPickup", 0));
    // Takes the block pool as a JSON array and lints a generator that is otherwise without fault,
    // so any problem comes from that pool.
    auto lint = [&](const std::string& blocks)
    {
        Write(
            "Generator",
            R"({"name":"Gen","components":[{"type":"ElementAnalysis","levelTemplate":"Level","groupPaths":["Road"],
              "babyPatterns":["Baby"],"colorPatterns":["Row"],"blockPatterns":)" +
                blocks + R"(,"obstaclePatterns":["One"],"singlePatterns":["One"],"megaKicker":"One"}]})");
        // Generator is written twice under the same path; the cache is cleared so that the second
        // call reads the new text.
        world.resources().ClearCache();
        LevelLint l(world);
        l.CheckGenerator("Generator");
        return l.Problems();
    };
    // The last place in a pool is not drawn, so with two entries only One can come up and Wall
    // never does.
    auto damaged = lint(R"(["One","Wall"])");
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].field, "blockPatterns[1]");
    EXPECT_NE(damaged[0].message.find("Wall can never be drawn"), std::string::npos) << damaged[0].Line();
    // The last place is still not drawn, but Wall now stands at index 1 as well, where it can be.
    auto mended = lint(R"(["One","Wall","Wall"])");
    EXPECT_TRUE(mended.empty()) << mended.front().Line();
}
