// Which level a run plays: the level file, the forced catalogue level, the scene's own template and
// the profile's level, in that order, and the path each one reports.

#include "level/AssetManager.h"
#include "platform/app/Application.h"
#include "platform/scene/SceneObject.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "profile/Profile.h"
#include "tests/level/LevelTestKit.h"

#include <nlohmann/json.hpp>

using namespace sq;
using namespace levelkit;

namespace
{
struct LevelChoiceTest : LevelWorld
{
    MemorySettingsStore store;
    std::string outside = (dir / "outside.json").string();

    LevelChoiceTest()
    {
        Application::SetStore(&store);
        for (const char* path : {"Levels/Level1", "Levels/Level3", "Levels/Level60", "Own/Level"})
            Write(path, std::string(R"({"name":")") + path + R"("})");
        std::ofstream(outside) << R"({"name":"Outside"})";
    }
    ~LevelChoiceTest() override { Application::SetStore(nullptr); }

    // The name of the chosen template's root object, or "" when nothing was loaded.
    static std::string RootName(const LevelChoice& choice)
    {
        return choice.level && choice.level->Prototype() ? choice.level->Prototype()->name : std::string();
    }
};

struct ChoiceCase
{
    const char* name;
    const char* levelFile;     // `--level-file`, "" for none; "@" is the file outside the assets
    const char* level;         // `--level`
    const char* sceneTemplate; // the gameplay scene's own template
    int profileLevel;          // 0: the profile as it is (none before the first that sets one)
    const char* source;        // "@" is the file outside the assets
    const char* root;          // "" when the level cannot be loaded
};
const ChoiceCase CASES[] = {
    {"without anything catalogue level 1", "", "", "", 0, "Levels/Level1", "Levels/Level1"},
    {"the profile's level", "", "", "", 3, "Levels/Level3", "Levels/Level3"},
    {"a profile level past the catalogue wraps", "", "", "", 63, "Levels/Level3", "Levels/Level3"},
    {"the last catalogue level", "", "", "", 60, "Levels/Level60", "Levels/Level60"},
    {"the scene's template beats the profile", "", "", "Own/Level", 3, "Own/Level", "Own/Level"},
    {"--level beats the scene's template", "", "3", "Own/Level", 1, "Levels/Level3", "Levels/Level3"},
    {"--level is not wrapped", "", "63", "", 1, "Levels/Level63", ""},
    {"--level-file beats everything", "@", "3", "Own/Level", 3, "@", "Outside"},
    {"a missing level file loads nothing", "/nowhere/level.json", "", "", 3, "/nowhere/level.json", ""},
};
} // namespace

TEST_F(LevelChoiceTest, EachSourceWinsInItsTurnAndNamesWhatWasPlayed)
{
    for (const ChoiceCase& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.levelFile) == "@" ? outside : c.levelFile;
        Application::SetOption("levelFile", file);
        Application::SetOption("level", c.level);
        if (c.profileLevel > 0) Profile::Instance()->SetLevel(c.profileLevel);
        TraceCapture capture;
        const LevelChoice choice = AssetManager::Choose(world, c.sceneTemplate);
        EXPECT_EQ(choice.source, std::string(c.source) == "@" ? outside : c.source);
        EXPECT_EQ(RootName(choice), c.root);
        // A level that cannot be loaded says so; the caller decides what to do about it.
        if (std::string(c.root).empty())
        {
            EXPECT_FALSE(capture.OfKind("log").empty());
        }
    }
}

TEST_F(LevelChoiceTest, TheRunCountsTheForcedLevelElseTheProfilesAndFallsBackToTheFirst)
{
    EXPECT_EQ(AssetManager::RunLevelNumber(), 1);
    Profile::Instance()->SetLevel(75);
    EXPECT_EQ(AssetManager::RunLevelNumber(), 75);
    Application::SetOption("level", "12");
    EXPECT_EQ(AssetManager::RunLevelNumber(), 12);

    const LevelChoice first = AssetManager::First(world);
    EXPECT_EQ(first.source, "Levels/Level1");
    EXPECT_EQ(RootName(first), "Levels/Level1");
}
