// The shipped road, scenery and level templates: each level loads, sets up without an error,
// chains into one continuous road and can be run to its end.

#include "level/EnvironmentPart.h"
#include "level/EnvironmentSettings.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "tests/level/LevelTestKit.h"

#include <nlohmann/json.hpp>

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
    ~LevelAssetsTest() override { Application::SetAudio(nullptr); }

    Level* Load(const std::string& path)
    {
        const Template* tpl = world.resources().LoadTemplate(world, path);
        if (!tpl) return nullptr;
        SceneObject* o = tpl->Instantiate(world);
        return o ? o->GetComponent<Level>() : nullptr;
    }
};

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
            ExpectNear(part->GetPointAtTime(0.0f), previous->EndPoint());
            ExpectNear(part->GetPointAtTime(0.0f), previous->GetPointAtTime(1.0f), 0.6f);
        }
        // Every piece of scenery shows the level's theme and nothing else.
        ASSERT_FALSE(level->environmentParts.empty());
        for (const auto& piece : level->environmentParts)
        {
            ASSERT_EQ(piece->themes.size(), static_cast<size_t>(ENVIRONMENT_THEME_COUNT));
            for (int i = 0; i < ENVIRONMENT_THEME_COUNT; ++i)
                EXPECT_EQ(piece->themes[i]->ActiveSelf(), i == static_cast<int>(s.theme));
        }
        EXPECT_NE(level->Object()->GetComponentInChildren<EnvironmentSettings>(), nullptr);

        host.wins = 0;
        host.speed = 10.0f;
        world.time.smoothDeltaTime = 1.0f / 60.0f;
        float total = 0.0f; // the plain finish too, which the progress length leaves out
        for (const auto& part : level->levelParts)
            total += part->Length();
        // Every section but the appended plain finish fills the progress bar, bonus finishes too.
        EXPECT_NEAR(level->Length(), total - level->levelParts.back()->Length(), 1e-3f);
        const int budget = static_cast<int>(total / 10.0f * 60.0f) + 120;
        int frames = 0;
        while (host.wins == 0 && frames < budget)
        {
            level->DoFrame();
            ++frames;
        }
        EXPECT_EQ(host.wins, 1);
        EXPECT_TRUE(Errors(capture).empty()) << Errors(capture).front();
        world.DestroyImmediate(level->Object());
    }
}

TEST_F(LevelAssetsTest, TheSameSceneryShowsWhicheverThemeTheLevelHas)
{
    Level* water = Load("Levels/Test/SCurve");
    Level* cones = Load("Levels/Level3");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(cones, nullptr);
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
    for (const char* folder : {"Sections", "Materials", "Environment"})
        std::filesystem::copy(real / folder, dir / folder, std::filesystem::copy_options::recursive);
    world.resources().SetRoot(dir);
    Write("Levels/Broken", R"({"name":"Broken","components":[{"type":"Level"}],"children":[
        {"template":"Sections/Road","name":"Road1"},
        {"template":"Sections/Bridge","name":"Road2"}]})");
    TraceCapture capture;
    EXPECT_EQ(world.resources().LoadTemplate(world, "Levels/Broken"), nullptr);
    const auto errors = Errors(capture);
    ASSERT_EQ(errors.size(), 1u);
    const std::string& last = errors.front();
    EXPECT_NE(last.find("Levels/Broken.json"), std::string::npos) << last;
    EXPECT_NE(last.find("Road2"), std::string::npos) << last;
    EXPECT_NE(last.find("Sections/Bridge"), std::string::npos) << last;
}
