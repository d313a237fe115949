// The generator's draws and layout, on small made-up pools whose last entries must never appear.

#include "level/AssetManager.h"
#include "level/ElementAnalysis.h"
#include "level/GroupElement.h"
#include "level/PatternCensus.h"
#include "level/RandomPercent.h"
#include "platform/core/Random.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "tests/level/LevelTestKit.h"

#include <map>
#include <set>

using namespace sq;
using namespace levelkit;

namespace
{
// Counts as one rescue through IGrowthPickup, which is how the tests give a pattern growth without
// any real pickup behaviour.
class TestPickup : public ComponentT<TestPickup, Element>, public IGrowthPickup
{
public:
    static constexpr const char* TYPE = "TestPickup";
    void Init() override {}
    void OnHit(IPlayerCollider&) override {}
};

// A strength row whose values come straight from the template text. A pattern's need is the sum of
// its rows' smallest values, so rows [1,2] and [2,2,2] need 1 + 2 = 3.
class TestStrengthRow : public ComponentT<TestStrengthRow, Element>, public IStrengthBlock
{
public:
    static constexpr const char* TYPE = "TestStrengthRow";
    std::vector<int> values;
    void Fields(FieldVisitor& v) override
    {
        // The base fields go first so that position is still read; without the line after it, the
        // values in the JSON would never reach the row.
        Element::Fields(v);
        v.Field("values", values);
    }
    void Init() override {}
    void OnHit(IPlayerCollider&) override {}
    // An empty row gives 0, because the end iterator that min_element returns for it must not be
    // dereferenced. A row whose smallest value is 0 gives the same answer, so ValueCount is what
    // tells the two apart.
    int MinValue() const override
    {
        return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    }
    // Caps the smallest value at 2 but leaves lower ones alone: 5 becomes 2, while -1 stays -1.
    int MostDemandingMinValue() const override { return std::min(MinValue(), 2); }
    int ValueCount() const override { return static_cast<int>(values.size()); }
};

// An element that is neither pickup nor strength row, so it adds length to a pattern but no
// rescues and no need.
class TestThing : public ComponentT<TestThing, Element>
{
public:
    static constexpr const char* TYPE = "TestThing";
    void Init() override {}
    void OnHit(IPlayerCollider&) override {}
};
// Registration lets the JSON templates below create these components by their type names.
SQ_REGISTER_COMPONENT(TestPickup)
SQ_REGISTER_COMPONENT(TestStrengthRow)
SQ_REGISTER_COMPONENT(TestThing)

std::string Child(const std::string& type, float position, const std::string& extra = "")
{
    // The extra text is pasted inside the component's braces, so it must bring its own leading
    // comma, as in ,"values":[1,2].
    return R"({"name":"E","components":[{"type":")" + type + R"(","position":)" + std::to_string(position) +
           extra + "}]}";
}

// Builds a template whose root is a GroupElement. Children are joined with commas, and an empty
// list still gives valid JSON with an empty children array.
std::string Group(const std::string& name, const std::vector<std::string>& children)
{
    std::string text = R"({"name":")" + name + R"(","components":[{"type":"GroupElement"}],"children":[)";
    for (size_t i = 0; i < children.size(); ++i)
        text += (i ? "," : "") + children[i];
    return text + "]}";
}

// Tells whether anything beyond growth patterns, strength groups and the final kicker was placed.
// It goes by template path, so a new fill template must not have "Baby" or "Colour" in its path.
// The layout tests need it because the road's end limits filling but not strength groups.
bool HasFill(const LevelPlan& plan)
{
    for (const auto& e : plan.entries)
        if (e.path.find("Baby") == std::string::npos && e.path.find("Colour") == std::string::npos &&
            e.path != "Gen/Kicker")
            return true;
    return false;
}

// Writes a small set of templates and a generator that draws from them. Templates named Never
// stand last in their pools, where no draw should reach them, so one turning up in a plan points
// to a wrong draw range.
struct GeneratorTest : LevelWorld
{
    ElementAnalysis* gen = nullptr;
    // Rescues and strength needs of every pattern, by template path.
    std::map<std::string, int> rescues;
    // Both tables are filled by hand in AddPattern, so the layout test can check growth against
    // strength without relying on the generator's own counting. A need may be negative.
    std::map<std::string, int> needs;

    GeneratorTest()
    {
        Write("Gen/Level", R"({"name":"GenLevel","components":[{"type":"Level"}]})");
        // The roads run straight along z, so a pattern's distance along the road can be compared
        // directly with its z position.
        for (int length : {120, 200})
            Write("Gen/Road" + std::to_string(length),
                  R"({"name":"Road","components":[{"type":"GroupPath","points":[[0,0,0],[0,0,)" +
                      std::to_string(length) + R"(]]},{"type":"MeshFilter"}]})");
        Write("Gen/RoadNever",
              R"({"name":"Road","components":[{"type":"GroupPath","points":[[0,0,0],[0,0,9]]}]})");
        AddPattern("Gen/Baby0", Group("Baby0", {Child("TestPickup", 0), Child("TestPickup", 4)}), 2, 0);
        AddPattern("Gen/Baby1", Group("Baby1", {Child("TestPickup", 6)}), 1, 0);
        AddPattern("Gen/BabyNever", Group("BabyNever", {Child("TestPickup", 1)}), 1, 0);
        // The need is 3 because the rows' smallest values are 1 and 2.
        AddPattern("Gen/Colour0",
                   Group("Colour0", {Child("TestStrengthRow", 0, R"(,"values":[1,2])"),
                                     Child("TestStrengthRow", 5, R"(,"values":[2,2,2])")}),
                   0, 3);
        // The smallest value here is -1, which gives the pattern a negative need and covers
        // strength groups that demand no growth.
        AddPattern("Gen/Colour1", Group("Colour1", {Child("TestStrengthRow", 2, R"(,"values":[0,-1,2])")}), 0,
                   -1);
        AddPattern("Gen/ColourNever", Group("ColourNever", {Child("TestStrengthRow", 0, R"(,"values":[2])")}),
                   0, 2);
        // The second child sits at 3 * (i + 1), so the four patterns of each pool have lengths 3,
        // 6, 9 and 12, and a mistake in spacing shows up as a wrong position.
        for (const char* pool : {"Block", "Obstacle"})
            for (int i = 0; i < 4; ++i)
            {
                std::string name = std::string(pool) + std::to_string(i);
                AddPattern("Gen/" + name,
                           Group(name, {Child("TestThing", 0), Child("TestThing", 3.0f * (i + 1))}), 0, 0);
            }
        // These have a plain element at the root instead of a group, so their length does not come
        // from children.
        for (int i = 0; i < 3; ++i)
            AddPattern("Gen/Single" + std::to_string(i),
                       R"({"name":"Single)" + std::to_string(i) + R"(","components":[{"type":"TestThing"}]})",
                       0, 0);
        Write("Gen/Kicker", R"({"name":"Kicker","components":[{"type":"TestThing"}]})");

        gen = world.CreateObject("Generator")->AddComponent<ElementAnalysis>();
        gen->levelTemplate = "Gen/Level";
        gen->groupPaths = {"Gen/Road120", "Gen/Road200", "Gen/RoadNever"};
        gen->babyPatterns = {"Gen/Baby0", "Gen/Baby1", "Gen/BabyNever"};
        gen->colorPatterns = {"Gen/Colour0", "Gen/Colour1", "Gen/ColourNever"};
        gen->blockPatterns = {"Gen/Block0", "Gen/Block1", "Gen/Block2", "Gen/Block3"};
        gen->obstaclePatterns = {"Gen/Obstacle0", "Gen/Obstacle1", "Gen/Obstacle2", "Gen/Obstacle3"};
        gen->singlePatterns = {"Gen/Single0", "Gen/Single1", "Gen/Single2"};
        gen->megaKicker = "Gen/Kicker";
    }

    void AddPattern(const std::string& path, const std::string& text, int rescue, int need)
    {
        Write(path, text);
        rescues[path] = rescue;
        needs[path] = need;
    }

    // Makes a fresh instance in the world and returns its root element, or null when the template
    // does not load. EXPECT is used because ASSERT cannot return from a function with a result;
    // callers check for null where it matters.
    Element* Copy(const std::string& path)
    {
        const Template* tpl = world.resources().LoadTemplate(world, path);
        EXPECT_NE(tpl, nullptr) << path;
        return tpl ? tpl->Instantiate(world)->GetComponent<Element>() : nullptr;
    }
};
} // namespace

// The draws come from the current world's random source.
struct RandomPercentTest : ::testing::Test
{
    sq::World world;
    RandomPercentTest() { world.MakeCurrent(); }
};

TEST_F(RandomPercentTest, TicketsFollowTheWeightsInIdOrder)
{
    // Each id appears as many times as its weight, so the zero weights of ids 0 and 2 leave no
    // ticket at all.
    vastrel::RandomPercent percent({0, 2, 0, 3});
    EXPECT_EQ(percent.data, (std::vector<int>{1, 1, 3, 3, 3}));
}

TEST_F(RandomPercentTest, TheLastTicketIsNeverDrawn)
{
    // Each case: weights, and the only ids the draw may give.
    struct Case
    {
        std::vector<int> weights;
        std::set<int> possible;
    };
    const Case cases[] = {
        {{1, 1}, {0}},          // the one id-1 ticket is last
        {{2, 1}, {0}},          // tickets 0 0 1
        {{0, 3}, {1}},          // a single id, drawn from its first two tickets
        {{0, 0, 0, 0, 1}, {4}}, // a single ticket gives itself
        {{1, 2, 1}, {0, 1}},    // tickets 0 1 1 2
    };
    for (const Case& c : cases)
    {
        // Reseeding for each case keeps its draws the same when cases are added or moved.
        Random::InitState(7);
        vastrel::RandomPercent percent(c.weights);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert(percent.RandomValue());
        EXPECT_EQ(seen, c.possible) << "weights of size " << c.weights.size();
    }
    // With no weights there are no tickets, and the draw answers -1 instead of an id.
    EXPECT_EQ(vastrel::RandomPercent({}).RandomValue(), -1);
}

TEST_F(RandomPercentTest, TheFillWeightsGiveThirtyThirtyAndThirtyNineInNinetyNine)
{
    Random::InitState(11);
    // The weights make 100 tickets and the last one, an id 4, is out of reach. That leaves 30, 30
    // and 39 of 99, so 99000 draws should give about 1000 for each reachable ticket.
    vastrel::RandomPercent percent({0, 0, 30, 30, 40});
    std::map<int, int> counts;
    const int draws = 99000;
    for (int i = 0; i < draws; ++i)
        ++counts[percent.RandomValue()];
    // Checked before the lookups below, because indexing a map adds missing keys and would change
    // its size.
    EXPECT_EQ(counts.size(), 3u);
    // Five standard deviations of a binomial count of this size is under 800.
    EXPECT_NEAR(counts[2], 30000, 800);
    EXPECT_NEAR(counts[3], 30000, 800);
    EXPECT_NEAR(counts[4], 39000, 800);
}

TEST(ElementAnalysisTest, DifficultySpanRoundsHalvesToEven)
{
    struct Case
    {
        size_t pool;
        float difficulty;
        int span;
    };
    // The span is (pool - 1) * difficulty with the difficulty held between 0 and 1, then rounded.
    // Pool 6 at 0.5 gives 2.5 and rounds to 2, pool 4 gives 1.5 and also rounds to 2, and pool 2
    // gives 0.5 and rounds to 0.
    const Case cases[] = {{5, 0.5f, 2}, {5, 0.0f, 0}, {5, 1.0f, 4}, {5, -3.0f, 0}, {5, 7.0f, 4},
                          {6, 0.5f, 2}, {4, 0.5f, 2}, {2, 0.5f, 0}, {1, 1.0f, 0},  {8, 0.25f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ElementAnalysis::DifficultySpan(c.pool, c.difficulty), c.span)
            << "pool " << c.pool << " difficulty " << c.difficulty;
}

TEST_F(GeneratorTest, GetElementDrawsAmongTheLeadingTemplatesOfThePool)
{
    gen->blockPatterns.push_back("Gen/Single0"); // a pool of five
    struct Case
    {
        int id;
        float difficulty;
        std::set<std::string> possible;
    };
    // The span limits the draw to the indices below it, but the first template can be drawn even
    // at span 0. For five blocks at 0.5 the span is 2, so Block0 and Block1 are possible. At 1.0
    // it is 4, which still leaves out the fifth. Three baby patterns at 0.2 give 0.4, rounded to
    // 0, so only Baby0 remains.
    const Case cases[] = {
        {ElementAnalysis::BLOCK, 0.5f, {"Gen/Block0", "Gen/Block1"}},
        {ElementAnalysis::BLOCK, 0.0f, {"Gen/Block0"}},
        {ElementAnalysis::BLOCK, 1.0f, {"Gen/Block0", "Gen/Block1", "Gen/Block2", "Gen/Block3"}},
        {ElementAnalysis::SINGLE, 1.0f, {"Gen/Single0", "Gen/Single1"}},
        {ElementAnalysis::BABY, 0.2f, {"Gen/Baby0"}},
    };
    Random::InitState(3);
    for (const Case& c : cases)
    {
        std::set<std::string> seen;
        for (int i = 0; i < 400; ++i)
        {
            const Template* tpl = gen->GetElement(c.id, c.difficulty);
            ASSERT_NE(tpl, nullptr);
            seen.insert(tpl->Path());
        }
        EXPECT_EQ(seen, c.possible) << "pool " << c.id << " difficulty " << c.difficulty;
    }
    // Ids outside the pools, on either side, give null, as does a valid id whose pool is empty.
    EXPECT_EQ(gen->GetElement(-1, 0.5f), nullptr);
    EXPECT_EQ(gen->GetElement(5, 0.5f), nullptr);
    gen->obstaclePatterns.clear();
    EXPECT_EQ(gen->GetElement(ElementAnalysis::OBSTACLE, 0.5f), nullptr);
}

TEST_F(GeneratorTest, PatternLengthsRescuesAndStrengthNeeds)
{
    // The length is the largest own distance among the carried elements, not the last one's.
    Write("Gen/Unordered",
          Group("Unordered", {Child("TestThing", 3), Child("TestThing", 15), Child("TestThing", 12)}));
    Write("Gen/Empty", Group("Empty", {}));
    Write("Gen/Nested", Group("Nested", {Group("Inner", {Child("TestPickup", 2), Child("TestPickup", 9)}),
                                         Child("TestPickup", 4)}));
    struct Case
    {
        const char* path;
        float length;
        int rescues;
        float need;
    };
    // A lone element counts as 8 long, while a group without children counts as 0. In Nested the
    // inner pickup at 9 sets the length, and the inner and outer pickups together make 3 rescues.
    const Case cases[] = {
        {"Gen/Baby0", 4, 2, 0},   {"Gen/Colour0", 5, 0, 3}, {"Gen/Colour1", 2, 0, -1},
        {"Gen/Single1", 8, 0, 0}, {"Gen/Kicker", 8, 0, 0},  {"Gen/Unordered", 15, 0, 0},
        {"Gen/Empty", 0, 0, 0},   {"Gen/Nested", 9, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Element* e = Copy(c.path);
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(ElementAnalysis::GetElementLength(*e), c.length);
        EXPECT_EQ(ElementAnalysis::GetRescueCount(*e), c.rescues);
        EXPECT_FLOAT_EQ(ElementAnalysis::GetTotalMinColor(*e), c.need);
    }
    // Inactive pickups and rows do not count.
    Element* baby = Copy("Gen/Baby0");
    baby->transform().GetChild(0)->Owner()->SetActive(false);
    EXPECT_EQ(ElementAnalysis::GetRescueCount(*baby), 1);
    Element* colour = Copy("Gen/Colour0");
    // Switching off the second row removes its 2 from the need of 3, leaving 1.
    colour->transform().GetChild(1)->Owner()->SetActive(false);
    EXPECT_FLOAT_EQ(ElementAnalysis::GetTotalMinColor(*colour), 1.0f);
}

TEST_F(GeneratorTest, GeneratedLevelsFollowTheLayoutRules)
{
    std::set<std::string> usedRoads;
    for (uint64_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random::InitState(seed);
        LevelPlan plan;
        // The seeds cycle the difficulty through 0, 0.25, 0.5, 0.75 and 1, so the layout rules are
        // checked over the whole range.
        Level* level = gen->GenerateLevel(static_cast<float>(seed % 5) / 4.0f, &plan);
        ASSERT_NE(level, nullptr);
        usedRoads.insert(plan.road);
        EXPECT_NE(level->theme, EnvironmentTheme::Water);
        EXPECT_EQ(plan.theme, level->theme);

        // The road is the level's first child and first section; its children follow the plan.
        Transform* road = level->transform().GetChild(0);
        auto* section = road->Owner()->GetComponent<RoadCreator::GroupPath>();
        ASSERT_NE(section, nullptr);
        EXPECT_TRUE(section->Initialized());
        ASSERT_EQ(level->levelParts.front().Get(), section);
        ASSERT_GE(plan.entries.size(), 3u);
        // Equal counts mean that a pattern tried and rejected does not stay behind on the road.
        ASSERT_EQ(road->ChildCount(), static_cast<int>(plan.entries.size()));

        // Follows the placing rule by hand: each pattern starts where the one before it ended,
        // plus ELEMENT_DISTANCE. filledEnd adds up the same steps but starts from zero.
        float expected = ElementAnalysis::FIRST_PATTERN_DISTANCE;
        int colours = 0;
        int balance = 0; // rescues met so far less the strength met so far
        float filledEnd = 0.0f;
        // Stops before the last entry, the kicker, which has a fixed place near the road's end and
        // is checked after the loop.
        for (size_t k = 0; k + 1 < plan.entries.size(); ++k)
        {
            const LevelPlan::Entry& e = plan.entries[k];
            EXPECT_EQ(e.path.find("Never"), std::string::npos) << e.path;
            EXPECT_FLOAT_EQ(e.position, expected) << k;
            auto* placed = road->GetChild(static_cast<int>(k))->Owner()->GetComponent<Element>();
            EXPECT_FLOAT_EQ(placed->LocalPosition(), e.position);
            float length = ElementAnalysis::GetElementLength(*placed);
            expected += length + gen->ELEMENT_DISTANCE;
            filledEnd += length + gen->ELEMENT_DISTANCE;
            balance += rescues[e.path];
            if (e.path.rfind("Gen/Colour", 0) == 0)
            {
                ++colours;
                // A negative need counts as zero, so Colour1 does not add growth. Baby0 and Baby1
                // together give 2 + 1 = 3, just enough to meet Colour0 and bring the balance back
                // to 0.
                balance -= std::max(needs[e.path], 0);
                EXPECT_GE(balance, 0) << "strength met before enough growth at entry " << k;
            }
            // Patterns sit at their distance along the straight road (clamped to its end).
            EXPECT_NEAR(placed->transform().Position().z, std::min(e.position, plan.roadLength), 0.6f);
        }
        EXPECT_GE(colours, 2);
        EXPECT_LE(colours, 5);
        // Strength groups alone may overrun a short road; filling never does.
        if (HasFill(plan))
        {
            EXPECT_LE(filledEnd, plan.roadLength);
        }
        // The kicker's place depends on the road alone, not on how far the filling got: 119.9 on
        // the shorter road and 199.9 on the longer one.
        EXPECT_FLOAT_EQ(plan.entries.back().position, plan.roadLength - 0.1f);
        EXPECT_EQ(plan.entries.back().path, "Gen/Kicker");
        world.DestroyImmediate(level->Object());
    }
    EXPECT_EQ(usedRoads, (std::set<std::string>{"Gen/Road120", "Gen/Road200"}));
}

TEST_F(GeneratorTest, TheSameSeedGivesTheSameLevel)
{
    // Seeds, generates and returns the plan as text, so two runs can be compared in one step. The
    // level is destroyed before returning, so the second run does not start with the first one's
    // objects in the scene.
    auto planOf = [&](uint64_t seed)
    {
        Random::InitState(seed);
        LevelPlan plan;
        Level* level = gen->GenerateLevel(0.7f, &plan);
        EXPECT_NE(level, nullptr);
        if (level) world.DestroyImmediate(level->Object());
        nlohmann::json doc =
            plan.ToLevelJson(nlohmann::json::parse(R"({"name":"X","children":[{"name":"After"}]})"), "L");
        return doc.dump();
    };
    EXPECT_EQ(planOf(5), planOf(5));
    // A different seed has to change the text; otherwise the equality above would also hold for a
    // plan that ignored the seed.
    EXPECT_NE(planOf(5), planOf(6));
}

TEST_F(GeneratorTest, APlanWrittenAsALevelFileRebuildsTheSameLayout)
{
    Random::InitState(9);
    LevelPlan plan;
    Level* generated = gen->GenerateLevel(1.0f, &plan);
    ASSERT_NE(generated, nullptr);
    // The level's own template is the base document, and the plan adds its theme, road and entries
    // to it. Loading the result has to give the same layout without any random draw.
    nlohmann::json doc = plan.ToLevelJson(*world.resources().LoadJson("Gen/Level"), "Written");
    Write("Gen/Written", doc.dump());
    const Template* tpl = world.resources().LoadTemplate(world, "Gen/Written");
    ASSERT_NE(tpl, nullptr);
    Level* level = tpl->Instantiate(world)->GetComponent<Level>();
    // The written level is only instantiated from its template, so the test initialises it before
    // reading the layout.
    ASSERT_TRUE(level->Init());
    EXPECT_EQ(level->theme, plan.theme);
    auto* road = level->transform().GetChild(0)->Owner()->GetComponent<RoadCreator::GroupPath>();
    ASSERT_NE(road, nullptr);
    ASSERT_EQ(road->transform().ChildCount(), static_cast<int>(plan.entries.size()));
    for (size_t k = 0; k < plan.entries.size(); ++k)
    {
        auto* e = road->transform().GetChild(static_cast<int>(k))->Owner()->GetComponent<Element>();
        EXPECT_FLOAT_EQ(e->LocalPosition(), plan.entries[k].position) << k;
    }
}

TEST_F(GeneratorTest, FillingThatWouldPassTheRoadEndIsDroppedAndStops)
{
    // A fill pattern longer than the 40-unit margin ends past the road whenever it is drawn late;
    // it is then destroyed and filling stops short of the margin.
    Write("Gen/Long", Group("Long", {Child("TestThing", 0), Child("TestThing", 60)}));
    gen->groupPaths = {"Gen/Road200"};
    // A pool of two at difficulty 1 has a span of 1, so both pools give Gen/Long, 60 units long,
    // and never Block0. On a road of 200, a Long that would start at 150 ends at 210 and has to be
    // dropped.
    gen->blockPatterns = {"Gen/Long", "Gen/Block0"};
    gen->obstaclePatterns = {"Gen/Long", "Gen/Block0"};
    int dropped = 0;
    for (uint64_t seed = 1; seed <= 30; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random::InitState(seed);
        LevelPlan plan;
        Level* level = gen->GenerateLevel(1.0f, &plan);
        ASSERT_NE(level, nullptr);
        Transform* road = level->transform().GetChild(0);
        ASSERT_EQ(road->ChildCount(), static_cast<int>(plan.entries.size()));
        // The distance used is added up again from the elements really on the road, so a dropped
        // pattern that was still counted would show.
        float d = 0.0f;
        for (size_t k = 0; k + 1 < plan.entries.size(); ++k)
            d += ElementAnalysis::GetElementLength(
                     *road->GetChild(static_cast<int>(k))->Owner()->GetComponent<Element>()) +
                 gen->ELEMENT_DISTANCE;
        if (HasFill(plan))
        {
            EXPECT_LE(d, plan.roadLength);
        }
        // Filling that ends without a drop gets at least as far as the margin. Stopping short of
        // it marks a level where the last pattern was rejected, and at least one seed must show
        // this.
        if (d < plan.roadLength - ElementAnalysis::FILL_END_MARGIN) ++dropped;
        world.DestroyImmediate(level->Object());
    }
    EXPECT_GT(dropped, 0);
}

TEST_F(GeneratorTest, GrowthPatternsWithoutPickupsAreRefusedInsteadOfLoopingForEver)
{
    Write("Gen/Barren", Group("Barren", {Child("TestThing", 2)}));
    // With one pattern in the pool, every growth draw gives Barren and the rescue count could
    // never rise to meet a strength group's need.
    gen->babyPatterns = {"Gen/Barren"};
    std::string problem;
    EXPECT_FALSE(gen->Validate(problem));
    EXPECT_NE(problem.find("Gen/Barren"), std::string::npos) << problem;
    Random::InitState(1);
    // The refusal must also leave nothing behind, which the root count below confirms.
    EXPECT_EQ(gen->GenerateLevel(0.5f), nullptr);
    EXPECT_EQ(world.ActiveScene()->Roots().size(), 2u); // the character and the generator only
}

TEST_F(GeneratorTest, AStrengthRowWithoutValuesIsRefusedInsteadOfWaitingForEndlessGrowth)
{
    Write("Gen/Hollow", Group("Hollow", {Child("TestStrengthRow", 0, R"(,"values":[])")}));
    // The hollow row stands at index 1 and again at the end, and the message must name the first,
    // with both its pool and its index.
    gen->colorPatterns = {"Gen/Colour0", "Gen/Hollow", "Gen/Hollow"};
    std::string problem;
    EXPECT_FALSE(gen->Validate(problem));
    EXPECT_NE(problem.find("colorPatterns[1] Gen/Hollow"), std::string::npos) << problem;
    // With Hollow as the whole pool, no draw could avoid it, so every seed has to be refused and
    // no half-built level may remain in the scene.
    gen->colorPatterns = {"Gen/Hollow"};
    for (uint64_t seed = 1; seed <= 5; ++seed)
    {
        Random::InitState(seed);
        EXPECT_EQ(gen->GenerateLevel(0.5f), nullptr);
    }
    EXPECT_EQ(world.ActiveScene()->Roots().size(), 2u); // the character and the generator only
}

TEST(CatalogueTest, ProfileLevelsWrapOntoTheSixtyLevels)
{
    // Profile levels count from 1, so the wrap is (profile - 1) % 60 + 1: 60 stays 60, 61 returns
    // to 1 and 125 becomes 5. A plain remainder would turn 60 and 120 into 0.
    const std::pair<int, int> cases[] = {{1, 1},   {2, 2},    {60, 60}, {61, 1},
                                         {75, 15}, {120, 60}, {125, 5}, {601, 1}};
    for (auto [profile, catalogue] : cases)
        EXPECT_EQ(AssetManager::CatalogueIndex(profile), catalogue) << profile;
}
