// Hostile files through the command line: level files that are not only levels, element data that
// fails its checks, records at the edge of their numbers, and paths that are not files at all.

#include "platform/core/SafeFile.h"
#include "platform/store/SqliteSettingsStore.h"
#include "profile/UserData.h"
#include "tests/support/RunGame.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A short playable level with `extra` added to the level root's children.
std::string LevelWith(const std::string& extra)
{
    // The caller passes one or more JSON objects separated by commas, without a leading comma: the
    // comma after the flight is added here, and only when extra is not empty. The addition lands
    // beside the road and the flight, directly under the root, so an element passed in belongs to
    // no section, while a section passed in comes after the flight.
    return R"({"name":"LevelHostile","components":[{"type":"Level"}],"children":[
        {"template":"Sections/Road","name":"Road1","components":[{"type":"GroupPath","points":[[0,0,0],[0,0,200]]}]},
        {"template":"Sections/AirLine","name":"Flight"})" +
           (extra.empty() ? "" : "," + extra) + "]}";
}

// Reads the program's standard output as one JSON document per line, so the size of the result is
// the number of runs that printed a summary. Empty lines are skipped; a line that is not JSON
// makes parse throw, which fails the calling test.
std::vector<nlohmann::json> Summaries(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Counts newline characters, so text after the last newline does not count: "a\nb" gives 1. A test
// that expects 1 therefore wants exactly one terminated line.
size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Puts a record in place before the game runs. The store is a local object, so it is gone by the
// time the caller starts the game on the same database.
void StoreRecord(const fs::path& data, const std::string& record)
{
    sq::SqliteSettingsStore store(data / "settings.db");
    store.SetString("user.dat", record);
    store.Save();
}

// Opens the database anew after the game has exited, so the answer comes from what was saved. The
// result may be empty, and callers assert on it before they look inside.
std::optional<UserData> StoredRecord(const fs::path& data)
{
    sq::SqliteSettingsStore store(data / "settings.db");
    return UserData::Read(store.GetString("user.dat"));
}

// Takes 64-bit numbers and writes them out as text, so a test can state values at the limit of int
// without a narrowing on the way. The other fields are fixed, with firstOpen false.
std::string Record(int64_t coins, int64_t level)
{
    return R"({"vip":false,"firstOpen":false,"rateShowed":false,"coins":)" + std::to_string(coins) +
           R"(,"level":)" + std::to_string(level) +
           R"(,"currentSkin":"Default","ownedSkins":[],"skinProgress":0,"unlockSkinIndex":0,"keyAmount":0})";
}
} // namespace

// Each kind is tried with three commands, eighteen refusals in all. The component sits on a nested
// child, not on the root, so the check has to walk down the tree to find it.
TEST(HostileLevelFile, ALevelMayHoldOnlyLevelContentAndSaysWhichKindItMayNot)
{
    // The controller in a level rebuilds the level without end; the profile forgets the progress.
    for (const char* kind : {"Gameplay", "Profile", "ShopManager", "GameManager", "SceneMaster", "UICanvas"})
    {
        SCOPED_TRACE(kind);
        ScratchDir dir;
        const fs::path level = dir / "hostile.json";
        WriteFileBytes(
            level,
            LevelWith(std::string(R"({"name":"Road2","children":[{"name":"Inside","components":[{"type":")") +
                      kind + R"("}]}]})"));
        // The problem is located by the path of names below the root: Road2, then Inside. The
        // root's own name is not part of it.
        const std::string named = "Road2/Inside: a level may not hold a " + std::string(kind) + " component";
        for (const std::string& command :
             {"run --headless --level-file " + level.string() + " --data-dir " + (dir / "data").string(),
              "play --frames 5 --level-file " + level.string() + " --data-dir " + (dir / "data").string(),
              "lint " + level.string()})
        {
            SCOPED_TRACE(command);
            // With DISPLAY removed, play could also fail for want of a window. Status 1 alone
            // would not tell the two apart, so the checks below also look for the file and the
            // exact problem.
            RunResult r = RunSquishlane(command, "env -u DISPLAY");
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            // Lint prints its findings on standard output; run and play report the refusal on
            // standard error. The rfind call with position 0 is a starts-with test.
            const std::string& said = command.rfind("lint", 0) == 0 ? r.out : r.err;
            EXPECT_NE(said.find(level.string()), std::string::npos) << said;
            EXPECT_NE(said.find(named), std::string::npos) << said;
        }
    }
}

// Bad element data does not refuse the level here: the run must finish with status 0 and a
// summary, the log must name the faulty field, and the trace must show that the runner touched the
// element all the same.
TEST(HostileLevelFile, ElementDataThatFailsItsChecksLeavesTheElementInertWhetherOrNotItsInitRan)
{
    struct Case
    {
        const char* name;
        std::string level;
        // Written as object name, colon, space, type, dot, field. The trace check below cuts the
        // type out after the first space, so a new case has to keep that space.
        const char* object;
    } cases[] = {
        // Outside any section: no section ever calls its Init.
        {"loose obstacle", LevelWith(R"({"template":"Elements/BoxObstacle","name":"Loose","position":[0,0,12],
                       "components":[{"type":"BoxObstacle","columns":[],"heights":[]}]})"),
         "Loose: BoxObstacle.columns"},
        // A flight first: the section that carries it never initialises its elements.
        {"flight first",
         R"({"name":"LevelFlightFirst","components":[{"type":"Level"}],"children":[
             {"template":"Sections/AirLine","name":"Flight0","children":[
               {"template":"Elements/CubeObstacle","name":"Cubes","position":[0,0,30],
                "components":[{"type":"CubeObstacle","values":[1]}]}]},
             {"template":"Sections/Road","name":"Road1","components":[{"type":"GroupPath","points":[[0,0,0],[0,0,200]]}]},
             {"template":"Sections/AirLine","name":"Flight"}]})",
         "Cubes: CubeObstacle.values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path level = dir / "inert.json";
        WriteFileBytes(level, c.level);
        const fs::path trace = dir / "t.jsonl";
        RunResult r = RunSquishlane("run --headless --log --level-file " + level.string() + " --data-dir " +
                                    (dir / "data").string() + " --trace " + trace.string());
        ASSERT_EQ(r.status, 0) << r.err;
        // A size of one shows that the run went through to its summary with the inert element on
        // the road.
        ASSERT_EQ(Summaries(r.out).size(), 1u) << r.out;
        EXPECT_NE(r.err.find(std::string(c.object)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("stays inert"), std::string::npos) << r.err;
        // Worked through for the first case: the text after the space is "BoxObstacle.columns",
        // and its first 11 characters are "BoxObstacle". CubeObstacle has 12 letters, so the
        // second case searches for "CubeObstacl". That still matches, because the searched text
        // has no closing quote; adding one would break the second case.
        EXPECT_NE(ReadFileBytes(trace).find("\"kind\":\"hit\",\"element\":\"" +
                                            std::string(std::strchr(c.object, ' ') + 1).substr(0, 11)),
                  std::string::npos)
            << "the blob did reach the element";
    }
}

// A level file run may pay gems in its own summary, but the player's stored progress must come out
// as it went in: level 6 and 587 coins after two runs.
TEST(HostileLevelFile, RunsOfALevelFileLeaveTheStoredCatalogueLevelAndGems)
{
    ScratchDir dir;
    const fs::path data = dir / "data";
    StoreRecord(data, Record(587, 6));
    std::string gems;
    // Positions 20, 24 and so on up to 176 give 40 gems. The comma goes before each gem except the
    // first, when the string is still empty.
    for (int z = 20; z < 180; z += 4)
        gems += (gems.empty() ? "" : ",") +
                std::string(
                    R"({"template":"Patterns/Single/Gem","components":[{"type":"CoinElement","position":)") +
                std::to_string(z) + "}]}";
    const fs::path level = dir / "rich.json";
    WriteFileBytes(level, R"({"name":"LevelRich","components":[{"type":"Level"}],"children":[
        {"template":"Sections/Road","name":"Road1","components":[{"type":"GroupPath","points":[[0,0,0],[0,0,200]]}],
         "children":[)" + gems +
                              R"(]},{"template":"Sections/AirLine","name":"Flight"}]})");
    RunResult r = RunSquishlane("run --headless --bot strong --runs 2 --level-file " + level.string() +
                                " --data-dir " + data.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto summaries = Summaries(r.out);
    ASSERT_EQ(summaries.size(), 2u) << r.out;
    // Guards the checks below. If the runner had picked up nothing, the coins would stay at 587
    // for the wrong reason; more than 20 of the 40 gems shows there was something to keep out of
    // the record.
    EXPECT_GT(summaries[0]["earnedGem"].get<int>(), 20) << "the file pays in the run";
    auto stored = StoredRecord(data);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->level, 6);
    EXPECT_EQ(stored->coins, 587);
    EXPECT_FALSE(stored->firstOpen);
}

// Coins start at 2147483600, which is 47 below INT_MAX, and the level starts at INT_MAX itself.
// Two wins have to carry the coins up to the limit and hold them there, and leave the level where
// it is; a plain int addition would overflow.
TEST(HostileRecord, CountsAtTheirLargestStayThereAndTheCatalogueStillPlays)
{
    ScratchDir dir;
    const fs::path data = dir / "data";
    StoreRecord(data, Record(2147483600, INT_MAX));
    RunResult r = RunSquishlane("run --headless --bot strong --runs 2 --data-dir " + data.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto summaries = Summaries(r.out);
    ASSERT_EQ(summaries.size(), 2u) << r.out;
    for (const auto& s : summaries)
        EXPECT_EQ(s["outcome"], "win") << s.dump();
    auto stored = StoredRecord(data);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->level, INT_MAX);
    EXPECT_EQ(stored->coins, INT_MAX);
}

namespace
{
// Paths that are not a readable file, each with a name a tool would accept.
struct NotAFile
{
    const char* what;
    fs::path path;
    bool folder; // lint takes folders: only restore refuses these
};

// Makes five entries with the same file name, each in a subfolder of its own because they would
// otherwise collide. As the name is the same and acceptable, only the kind of entry can be the
// reason for a refusal.
std::vector<NotAFile> NotFiles(const fs::path& dir, const std::string& name)
{
    for (const char* sub : {"folder", "linked", "zero", "loop", "fifo"})
        fs::create_directories(dir / sub);
    fs::create_directories(dir / "folder" / name);
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "linked" / name);
    // Reading this link never reaches an end of file, so a tool that reads until the end would not
    // come back.
    fs::create_symlink("/dev/zero", dir / "zero" / name);
    // The link points to itself. Creating it works, since a symbolic link needs no existing
    // target, but following it fails.
    fs::create_symlink(dir / "loop" / name, dir / "loop" / name);
    // An ordinary open for reading blocks on a pipe until somebody opens it for writing, so a tool
    // has to look at the kind of entry before it opens it.
    mkfifo((dir / "fifo" / name).c_str(), 0644);
    return {{"a folder", dir / "folder" / name, true},
            {"a link to a folder", dir / "linked" / name, true},
            {"a device", dir / "zero" / name, false},
            {"a link loop", dir / "loop" / name, false},
            {"a pipe nobody writes", dir / "fifo" / name, false}};
}
} // namespace

TEST(HostileTools, RestoreAndLintRefuseWhatIsNotAFileWithOneLineAndStatusOne)
{
    ScratchDir dir;
    for (const NotAFile& bad : NotFiles(dir.Path(), "user.dat-20250101-000000.json"))
    {
        SCOPED_TRACE(bad.what);
        // The file name has the form of a backup, so restore cannot turn it down for its name and
        // has to get as far as looking at the entry.
        RunResult restore =
            RunSquishlane("restore " + bad.path.string() + " --data-dir " + (dir / "data").string());
        EXPECT_EQ(restore.status, 1) << restore.err;
        EXPECT_EQ(Lines(restore.err), 1u) << restore.err;
        EXPECT_NE(restore.err.find("cannot read"), std::string::npos) << restore.err;
        // Lint walks a folder instead of refusing it, so only the device, the link loop and the
        // pipe are tried on their own.
        if (!bad.folder)
        {
            RunResult lint = RunSquishlane("lint " + bad.path.string());
            EXPECT_EQ(lint.status, 1) << lint.out << lint.err;
            EXPECT_EQ(Lines(lint.out), 1u) << lint.out;
            // The one problem line belongs on standard output; nothing may be repeated on standard
            // error.
            EXPECT_TRUE(lint.err.empty()) << lint.err;
        }
        RunResult script = RunSquishlane("run --headless --frames 5 --script " + bad.path.string() +
                                         " --data-dir " + (dir / "data").string());
        EXPECT_EQ(script.status, 1) << script.err;
    }
    // A folder holding such entries: each is one problem line, the walk goes on and ends.
    RunResult lint = RunSquishlane("lint " + dir.Path().string());
    EXPECT_EQ(lint.status, 1);
    // Both texts must come from the same walk, so neither the loop nor the pipe may stop it before
    // the other is reported.
    EXPECT_NE(lint.out.find("a loop of symbolic links"), std::string::npos) << lint.out;
    EXPECT_NE(lint.out.find("a pipe, not a file"), std::string::npos) << lint.out;

    // A data directory that is a file.
    WriteFileBytes(dir / "plain-file", "");
    // The backup itself is a valid default record, which leaves the data directory as the only
    // thing to refuse.
    WriteFileBytes(dir / "user.dat-20250101-000000.json", UserData{}.Write());
    RunResult r = RunSquishlane("restore " + (dir / "user.dat-20250101-000000.json").string() +
                                " --data-dir " + (dir / "plain-file").string());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
}

TEST(HostileTools, LintReadsWithTheGamesCapsAndBoundsTemplateChainsAndRoads)
{
    ScratchDir dir;
    // Deep nesting, a file past the size cap, and a road of more points than a section may have.
    std::string deep = R"({"name":"Deep","components":[{"type":"Level"}],"children":[)";
    // Each step opens an object and an array, so with the root the document is 60002 levels deep.
    // The second loop and the last line close every one of them: the JSON is well formed, and only
    // its depth can be refused.
    for (int i = 0; i < 30000; ++i)
        deep += R"({"name":"N","children":[)";
    for (int i = 0; i < 30000; ++i)
        deep += "]}";
    deep += "]}";
    WriteFileBytes(dir / "deep.json", deep);
    // With the two brackets the file is three bytes over the cap. It is still valid JSON, an empty
    // array with blanks inside, so the size is the only ground for refusal.
    WriteFileBytes(dir / "huge.json", "[" + std::string(sq::SafeFile::MAX_RESOURCE_BYTES + 1, ' ') + "]");
    std::string points;
    // The bound is inclusive, so this makes 1001 points, one more than allowed. They advance by
    // 0.02 and swing between 0 and 0.01 sideways, so no two coincide and the road is only 20 long.
    for (int i = 0; i <= 1000; ++i)
        points += (i ? "," : "") + std::string("[") + std::to_string((i % 2) * 0.01) + ",0," +
                  std::to_string(i * 0.02) + "]";
    WriteFileBytes(
        dir / "road.json",
        LevelWith(
            R"({"template":"Sections/Road","name":"Long","components":[{"type":"GroupPath","points":[)" +
            points + "]}]}"));
    struct Case
    {
        const char* file;
        const char* says;
    } cases[] = {{"deep.json", "nested too deeply"},
                 {"huge.json", "larger than"},
                 {"road.json", "Long: GroupPath: has 1001 control points; a road section has at most 1000"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        RunResult r = RunSquishlane("lint " + (dir / c.file).string());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // Lint may print a great deal for such files, so a failure shows the first 2000 characters
        // at most.
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out.substr(0, 2000);
    }

    // A chain of templates each made of the next, in an assets folder of its own.
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "Chain");
    // The new assets folder gets a copy of the game's own constants, so it differs from the real
    // one in its templates.
    WriteFileBytes(assets / "GameConst.json", ReadFileBytes(fs::path(SQ_ASSETS_DIR) / "GameConst.json"));
    constexpr int LINKS = 2000;
    // T0 names T1, T1 names T2, and so on until T1998 names T1999, which has no children. Every
    // file exists and none comes round again, so it is the length of the chain that must stop the
    // loading.
    for (int i = 0; i < LINKS; ++i)
        WriteFileBytes(assets / "Chain" / ("T" + std::to_string(i) + ".json"),
                       i + 1 < LINKS ? R"({"name":"T","children":[{"template":"Chain/T)" +
                                           std::to_string(i + 1) + R"("}]})"
                                     : std::string(R"({"name":"End"})"));
    RunResult r = RunSquishlane("lint " + (assets / "Chain" / "T0.json").string());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("could not be loaded"), std::string::npos) << r.out.substr(0, 2000);
}
