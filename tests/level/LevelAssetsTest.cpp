// The shipped road, scenery and level templates: each level loads, sets up without an error,
// chains into one continuous road and can be run to its end.

#include "elements/BonusCoinElement.h"
#include "level/EnvironmentPart.h"
#include "level/EnvironmentSettings.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "tests/level/LevelTestKit.h"

#include <nlohmann/json.hpp>
#include <optional>

using namespace sq;
using namespace levelkit;

namespace
{
struct LevelAssetsTest : LevelWorld
{
    sq::RecordingAudio audio; // flights and finishes play sounds
    LevelAssetsTest()
    {
        world.resources().SetRoot(Resources::DefaultRoot());
        Application::SetAudio(&audio);
    }
    // This body runs before the members are destroyed, so the application lets go of audio while
    // it still exists.
    ~LevelAssetsTest() override { Application::SetAudio(nullptr); }

    // Gives an instantiated level that has not been through Init, or null when the template does
    // not load or its root carries no Level; the tests assert on the result before using it.
    Level* Load(const std::string& path)
    {
        const Template* tpl = world.resources().LoadTemplate(world, path);
        if (!tpl) return nullptr;
        SceneObject* o = tpl->Instantiate(world);
        return o ? o->GetComponent<Level>() : nullptr;
    }
};

// Collects the text of log entries whose level is not info. An entry without a level field counts
// too, since the default is an empty text, which makes this stricter than a filter on errors.
std::vector<std::string> Errors(const TraceCapture& capture)
{
    std::vector<std::string> out;
    for (const auto& e : capture.OfKind("log"))
        if (e.value("level", "") != "info") out.push_back(e.value("msg", ""));
    return out;
}

struct Shipped
{
    const char* path;
    EnvironmentTheme theme;
    size_t sections;
};
const Shipped SHIPPED[] = {
    // Roads, then a flight, sometimes the bonus finish, and the appended plain finish.
    {"Levels/Test/Straight", EnvironmentTheme::PurpleCity, 6},
    {"Levels/Test/LTurn", EnvironmentTheme::BlueCity, 5},
    {"Levels/Test/SCurve", EnvironmentTheme::Water, 10},
    {"Levels/Level1", EnvironmentTheme::PurpleCity, 4},
    {"Levels/Level2", EnvironmentTheme::BlueCity, 4},
    {"Levels/Level3", EnvironmentTheme::ConeAbstract, 5},
};
} // namespace

TEST_F(LevelAssetsTest, EveryShippedLevelSetsUpChainsAndRunsToItsEnd)
{
    for (const Shipped& s : SHIPPED)
    {
        SCOPED_TRACE(s.path);
        TraceCapture capture;
        Level* level = Load(s.path);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->theme, s.theme);
        ASSERT_TRUE(level->Init());
        ASSERT_EQ(level->levelParts.size(), s.sections);
        for (size_t i = 1; i < level->levelParts.size(); ++i)
        {
            LevelPart* previous = level->levelParts[i - 1].Get();
            LevelPart* part = level->levelParts[i].Get();
            // The start must meet the declared end point closely, while the previous section's
            // last sample is allowed 0.6, since road samples lie about 0.5 apart and may miss the
            // end by up to one spacing.
            ExpectNear(part->GetPointAtTime(0.0f), previous->EndPoint());
            ExpectNear(part->GetPointAtTime(0.0f), previous->GetPointAtTime(1.0f), 0.6f);
        }
        // Every piece of scenery shows the level's theme and nothing else.
        ASSERT_FALSE(level->environmentParts.empty());
        for (const auto& piece : level->environmentParts)
        {
            // The themes list is indexed by the numeric value of the theme, so it needs one entry
            // per theme before the loop below may index it.
            ASSERT_EQ(piece->themes.size(), static_cast<size_t>(ENVIRONMENT_THEME_COUNT));
            for (int i = 0; i < ENVIRONMENT_THEME_COUNT; ++i)
                EXPECT_EQ(piece->themes[i]->ActiveSelf(), i == static_cast<int>(s.theme));
        }
        EXPECT_NE(level->Object()->GetComponentInChildren<EnvironmentSettings>(), nullptr);

        // The host outlives the level of each pass, and a win left from the previous one would end
        // the run below before its first frame.
        host.wins = 0;
        host.speed = 10.0f;
        world.time.smoothDeltaTime = 1.0f / 60.0f;
        float total = 0.0f; // the plain finish too, which the progress length leaves out
        for (const auto& part : level->levelParts)
            total += part->Length();
        // Every section but the appended plain finish fills the progress bar, bonus finishes too.
        EXPECT_NEAR(level->Length(), total - level->levelParts.back()->Length(), 1e-3f);
        // At 10 units per second and 60 frames per second, 300 units take 1800 frames; 120 more
        // leave two seconds of slack. The bound makes a level that gets stuck fail instead of
        // looping for ever.
        const int budget = static_cast<int>(total / 10.0f * 60.0f) + 120;
        int frames = 0;
        while (host.wins == 0 && frames < budget)
        {
            level->DoFrame();
            ++frames;
        }
        EXPECT_EQ(host.wins, 1);
        // The message after << is evaluated on failure alone, so front() is not called on an empty
        // list.
        EXPECT_TRUE(Errors(capture).empty()) << Errors(capture).front();
        world.DestroyImmediate(level->Object());
    }
}

namespace
{
// The world-space boxes of the shown ground pieces ("Floor" scenery) under a section.
struct Box
{
    Vector3 min, max;
};
std::vector<Box> GroundUnder(const LevelPart& section, EnvironmentTheme theme)
{
    std::vector<Box> out;
    std::vector<EnvironmentPart*> pieces;
    section.Object()->GetComponentsInChildren(pieces, true);
    for (EnvironmentPart* piece : pieces)
    {
        if (piece->Object()->name != "Floor") continue;
        SceneObject* variant = piece->themes[static_cast<int>(theme)].Get();
        std::vector<MeshRenderer*> meshes;
        variant->GetComponentsInChildren(meshes, true);
        for (MeshRenderer* m : meshes)
        {
            // The ground is a unit cube scaled into a slab.
            const Matrix4x4& world = m->Object()->transform.LocalToWorld();
            // Starts inside out, so the first corner replaces both bounds.
            Box b{Vector3(1e9f), Vector3(-1e9f)};
            for (int corner = 0; corner < 8; ++corner)
            {
                // Each bit of the corner number picks the side on one axis: corner 5, binary 101,
                // is (0.5, -0.5, 0.5). The resulting box is axis-aligned, so a slab turned by 45
                // degrees gets a box wider than itself.
                Vector3 c((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                          (corner & 4) ? 0.5f : -0.5f);
                Vector3 w = TransformPoint(world, c);
                b.min = glm::min(b.min, w);
                b.max = glm::max(b.max, w);
            }
            out.push_back(b);
        }
    }
    return out;
}

// The top of the highest ground under (x, z), or nothing.
std::optional<float> GroundTop(const std::vector<Box>& ground, const Vector3& at)
{
    // An empty result means that no box covers the point, which is distinct from ground at height
    // 0. The first hit seeds the maximum with its own top, so ground at -12 gives -12 rather than
    // 0.
    std::optional<float> top;
    for (const Box& b : ground)
        if (at.x >= b.min.x && at.x <= b.max.x && at.z >= b.min.z && at.z <= b.max.z)
            top = std::max(top.value_or(b.max.y), b.max.y);
    return top;
}
} // namespace

TEST_F(LevelAssetsTest, FlightsAndFinishesHaveAWorldUnderAndBesideThemAndThePodiumStandsOnIt)
{
    // A level per finish kind: the plain finish only, and the bonus finish before it (on water).
    for (const char* path : {"Levels/Level2", "Levels/Level15"})
    {
        SCOPED_TRACE(path);
        Level* level = Load(path);
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(level->Init());
        for (const auto& ref : level->levelParts)
        {
            LevelPart* part = ref.Get();
            if (std::string(part->TypeName()) == "GroupPath") continue;
            SCOPED_TRACE(part->TypeName());
            std::vector<EnvironmentPart*> pieces;
            part->Object()->GetComponentsInChildren(pieces, true);
            EXPECT_GE(std::count_if(pieces.begin(), pieces.end(),
                                    [](EnvironmentPart* e) { return e->Object()->name == "Roadside"; }),
                      1)
                << "nothing beside it";
            std::vector<Box> ground = GroundUnder(*part, level->theme);
            // Samples near the end, and a stage 35 units ahead of them, can lie over the next
            // section's ground, so that counts too. The last section has no next one.
            if (LevelPart* next = part->Next.Get())
            {
                std::vector<Box> more = GroundUnder(*next, level->theme);
                ground.insert(ground.end(), more.begin(), more.end());
            }
            // 0.125 is exact in binary, so the sum reaches 1.0 precisely and nine points are
            // tested, both ends included.
            for (float t = 0.0f; t <= 1.0f; t += 0.125f)
            {
                Vector3 p = part->GetPointAtTime(t);
                std::optional<float> top = GroundTop(ground, p);
                ASSERT_TRUE(top.has_value()) << "nothing under the blob at t " << t;
                EXPECT_LT(*top, p.y - 4.0f) << "t " << t;
            }
            if (part->IsAirLine() && std::string(part->TypeName()) == "AirLine") continue;
            // A finish can end in a landing anywhere along it: the stage then comes down 35 ahead of
            // and 10 below the blob. Its podium reaches from 0.5 above its origin to 20 below.
            for (float t = 0.0f; t <= 1.0f; t += 0.125f)
            {
                Vector3 p = part->GetPointAtTime(t);
                // With the blob at height 30 the stage comes down at 20, so the ground's top has
                // to lie between 0 and 20.5.
                Vector3 stage = p + VEC3_UP * -10.0f + part->OutDirection() * 35.0f;
                std::optional<float> top = GroundTop(ground, stage);
                ASSERT_TRUE(top.has_value()) << "the stage lands over nothing at t " << t;
                EXPECT_LT(*top, stage.y + 0.5f) << "the podium's top is under the ground at t " << t;
                EXPECT_GT(*top, stage.y - 20.0f) << "the podium floats above the ground at t " << t;
            }
        }
        world.DestroyImmediate(level->Object());
    }
}

TEST_F(LevelAssetsTest, EveryBonusBalloonsMultiplierReadsAgainstItsPlate)
{
    Level* level = Load("Levels/Level15");
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->Init());
    std::vector<BonusCoinElement*> balloons;
    level->Object()->GetComponentsInChildren(balloons, true);
    ASSERT_FALSE(balloons.empty());
    // Rec. 709 weights applied to the stored colour components, giving 0 for black and 1 for
    // white. White text on a 0.4 grey plate differs by 0.6 and passes; on a 0.6 grey plate it
    // differs by 0.4 and fails.
    auto luma = [](const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    for (BonusCoinElement* b : balloons)
    {
        ASSERT_TRUE(b->textMesh && b->textRender);
        SCOPED_TRACE(b->textMesh->text);
        EXPECT_GT(std::fabs(luma(b->textMesh->color) - luma(b->textRender->SharedMaterial()->color)), 0.5f);
    }
    world.DestroyImmediate(level->Object());
}

TEST_F(LevelAssetsTest, TheSameSceneryShowsWhicheverThemeTheLevelHas)
{
    Level* water = Load("Levels/Test/SCurve");
    Level* cones = Load("Levels/Level3");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(cones, nullptr);
    // Scenery is refreshed without Init, so choosing the theme variant may not depend on the
    // sections being set up. Both levels stand in the world together, so one level's refresh must
    // leave the other's pieces alone.
    water->RefreshEnvironment();
    cones->RefreshEnvironment();
    ASSERT_FALSE(water->environmentParts.empty());
    ASSERT_FALSE(cones->environmentParts.empty());
    for (const auto& piece : water->environmentParts)
    {
        EXPECT_TRUE(piece->themes[4]->ActiveSelf());
        EXPECT_FALSE(piece->themes[3]->ActiveSelf());
    }
    for (const auto& piece : cones->environmentParts)
    {
        EXPECT_TRUE(piece->themes[3]->ActiveSelf());
        EXPECT_FALSE(piece->themes[4]->ActiveSelf());
    }
}

TEST_F(LevelAssetsTest, ALevelNamingAMissingTemplateIsOneErrorNamingLevelAndSection)
{
    // A scratch copy of the assets with one broken level beside the real templates.
    const std::filesystem::path real = Resources::DefaultRoot();
    // Levels is not copied, so Broken is the only level below the scratch root, and writing it
    // leaves the shipped assets untouched.
    for (const char* folder : {"Sections", "Materials", "Environment"})
        std::filesystem::copy(real / folder, dir / folder, std::filesystem::copy_options::recursive);
    world.resources().SetRoot(dir);
    Write("Levels/Broken", R"({"name":"Broken","components":[{"type":"Level"}],"children":[
        {"template":"Sections/Road","name":"Road1"},
        {"template":"Sections/Bridge","name":"Road2"}]})");
    TraceCapture capture;
    // A good first section does not save the level: one missing child template makes the whole
    // load return null, with one message instead of a series.
    EXPECT_EQ(world.resources().LoadTemplate(world, "Levels/Broken"), nullptr);
    const auto errors = Errors(capture);
    ASSERT_EQ(errors.size(), 1u);
    const std::string& last = errors.front();
    EXPECT_NE(last.find("Levels/Broken.json"), std::string::npos) << last;
    EXPECT_NE(last.find("Road2"), std::string::npos) << last;
    EXPECT_NE(last.find("Sections/Bridge"), std::string::npos) << last;
}
