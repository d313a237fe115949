// The level tools as players and designers use them: generate, --level-file, playtest, and the
// catalogue's wrap for a profile past the last level.

#include "platform/store/SqliteSettingsStore.h"
#include "tests/support/RunGame.h"
#include "tests/support/ScratchDir.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using Result = RunResult;

// GoogleTest builds a new fixture object for each test, so every test has its own scratch folder,
// and the runs within one test share it.
struct LevelToolsTest : ::testing::Test
{
    // Has to stay above dir: members are initialised in the order of declaration, and dir takes
    // its value from this one.
    ScratchDir scratch;
    fs::path dir = scratch.Path();

    // All commands of these tests go through here, so headless runs get the same environment as
    // windowed ones. LP_NUM_THREADS limits Mesa's software renderer to two threads.
    Result Run(const std::string& args)
    {
        // Windows open on the offscreen driver: no display is needed.
        return RunSquishlane(args, "env -u DISPLAY SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2");
    }
    // Begins with a space so that it can be appended straight to a command. Calls within one test
    // give the same folder, so a later run finds what an earlier one saved.
    std::string Data() const { return " --data-dir " + (dir / "data").string(); }
};

// Adds one for each newline, the comparison counting as 0 or 1. A last line without a newline is
// not counted.
size_t Lines(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}
} // namespace

TEST_F(LevelToolsTest, AGeneratedLevelPassesTheChecksAndPlays)
{
    fs::path file = dir / "gen.json";
    Result g = Run("generate --difficulty 1.7 --seed 4 --out " + file.string());
    ASSERT_EQ(g.status, 0) << g.err;
    // A difficulty out of range is a warning and not an error: the command still exits with 0 and
    // brings 1.7 down to 1.
    EXPECT_NE(g.err.find("difficulty 1.7 is outside 0 to 1; generating at 1"), std::string::npos) << g.err;
    ASSERT_TRUE(fs::exists(file));
    // The same seed writes the same level.
    fs::path again = dir / "again.json";
    // Asks for 1 where the first call asked for 1.7. Equal files therefore show two things: the
    // seed alone decides the level, and the value really was limited to 1.
    ASSERT_EQ(Run("generate --difficulty 1 --seed 4 --out " + again.string()).status, 0);
    std::ifstream a(file), b(again);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));

    Result lint = Run("lint " + file.string());
    EXPECT_EQ(lint.status, 0) << lint.out;
    Result run = Run("run --headless --bot strong --level-file " + file.string() + Data());
    ASSERT_EQ(run.status, 0) << run.err;
    // Takes the whole output as one document, so any other text on standard output would make
    // parse throw.
    auto summary = nlohmann::json::parse(run.out);
    // Either result will do. The bot need not beat the level, but the run has to reach an end.
    EXPECT_TRUE(summary["outcome"] == "win" || summary["outcome"] == "lose") << run.out;
}

TEST_F(LevelToolsTest, ABadLevelFileIsRefusedWithOneLineNamingFileAndProblem)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* expect;
    };
    // The three files fail at different stages: the first breaks off in the middle of the JSON,
    // the second names a template that does not exist, and the third loads but does not pass the
    // level checks.
    const Case cases[] = {
        {"broken.json", "{\"name\": \"L\", ", "invalid JSON"},
        {"missing.json",
         R"({"name":"L","components":[{"type":"Level"}],"children":[{"template":"Sections/Nowhere"}]})",
         "Sections/Nowhere"},
        // Random strengths with no growth before them: lint says the blob cannot get through.
        {"unfair.json",
         R"({"name":"L","components":[{"type":"Level"}],"children":[{"template":"Roads/Straight100","name":"Road",
            "children":[{"template":"Patterns/Color/Color5","name":"Wall","components":[{"type":"GroupElement","position":20}]}]}]})",
         "values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::path file = dir / c.name;
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // written out and the file closed before the game reads it.
        std::ofstream(file) << c.text;
        Result r = Run("run --headless --frames 60 --level-file " + file.string() + Data());
        EXPECT_EQ(r.status, 1);
        // With only one line on standard error, the file name and the problem looked for below
        // must both be on that line.
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
        // A refused level is not played, so there must be no summary.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    Result none = Run("run --headless --frames 60 --level-file " + (dir / "absent.json").string() + Data());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no such file"), std::string::npos) << none.err;
}

// ctest-labels: gl
TEST_F(LevelToolsTest, InAWindowABadLevelFileIsReportedAndLevelOnePlaysInstead)
{
    fs::path file = dir / "broken.json";
    std::ofstream(file) << "{\"name\": ";
    Result r = Run("play --level-file " + file.string() + " --frames 30 --bot none --max-fps 0" + Data());
    // In a window the same kind of file is no reason to exit: the status is 0, where the headless
    // run gives 1, and the log must show both the problem and the level played in its place.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(file.string() + ": invalid JSON"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("playing catalogue level 1 instead"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Playing Levels/Level1"), std::string::npos) << r.err;
}

TEST_F(LevelToolsTest, PlaytestPrintsOneEntryPerLevelAndBotAndWritesItsReport)
{
    fs::path report = dir / "report";
    Result r = Run("playtest --levels 2-3 --seeds 2 --json --report " + report.string());
    ASSERT_EQ(r.status, 0) << r.err;
    // The ordered type keeps keys as they were printed. The plain json type sorts them by name,
    // and the comparison with the expected key order below would fail.
    auto doc = nlohmann::ordered_json::parse(r.out);
    // Two levels times three bots give 6 entries; with two seeds each, that makes the 12 runs
    // named in the progress text.
    ASSERT_EQ(doc["levels"].size(), 6u);
    std::set<std::pair<int, std::string>> seen;
    for (const auto& e : doc["levels"])
    {
        std::vector<std::string> keys;
        for (auto it = e.begin(); it != e.end(); ++it)
            keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"level", "bot", "runs", "wins", "losses", "meanGems",
                                                  "meanSize", "keys", "meanSeconds"}));
        EXPECT_EQ(e["runs"], 2);
        EXPECT_EQ(e["wins"].get<int>() + e["losses"].get<int>(), 2);
        EXPECT_GT(e["meanSeconds"].get<double>(), 5.0);
        seen.insert({e["level"].get<int>(), e["bot"].get<std::string>()});
    }
    // The set drops repeated pairs, so 6 here, with 6 entries above, means that no level and bot
    // appear together twice.
    EXPECT_EQ(seen.size(), 6u);
    for (const char* bot : {"strong", "casual", "novice"})
        EXPECT_TRUE(doc["summary"].contains(bot)) << bot;
    EXPECT_NE(r.err.find("playtest: 12 of 12 runs played"), std::string::npos) << r.err;
    // The report: the same document and a PNG chart.
    std::ifstream json(report / "playtest.json");
    EXPECT_EQ(nlohmann::ordered_json::parse(json), doc);
    std::ifstream png(report / "playtest.png", std::ios::binary);
    // Starts as eight zero bytes, so a missing or short file leaves zeros behind and cannot match
    // the PNG signature.
    std::string head(8, '\0');
    png.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(LevelToolsTest, AProfilePastTheLastLevelPlaysTheCatalogueAgain)
{
    // Stored level and the catalogue level expected to play. Both pairs differ by 60: 61 comes
    // round to 1, and 75 to 15.
    const std::pair<int, int> cases[] = {{61, 1}, {75, 15}};
    for (auto [stored, played] : cases)
    {
        SCOPED_TRACE(stored);
        fs::path data = dir / ("data" + std::to_string(stored));
        fs::create_directories(data);
        {
            // The inner block ends the store's life before the game opens the same database.
            sq::SqliteSettingsStore store(data / "settings.db");
            // The record holds nothing but the level, so the game also has to accept a record
            // whose other fields are absent.
            nlohmann::ordered_json record = {{"level", stored}};
            store.SetString("user.dat", record.dump());
            store.Save();
        }
        fs::path trace = dir / "trace.jsonl";
        Result r =
            Run("run --headless --frames 120 --data-dir " + data.string() + " --trace " + trace.string());
        ASSERT_EQ(r.status, 0) << r.err;
        std::ifstream in(trace);
        std::string line, playing;
        while (std::getline(in, line))
        {
            auto e = nlohmann::json::parse(line);
            // The default for msg lets log events without a message pass through the test. If
            // several messages begin with "Playing ", the last one is kept.
            if (e["kind"] == "log" && e.value("msg", "").rfind("Playing ", 0) == 0) playing = e["msg"];
        }
        EXPECT_EQ(playing, "Playing Levels/Level" + std::to_string(played));
        // The wrap concerns only which level is loaded. The summary still reports the stored
        // number, 61 and not 1.
        EXPECT_EQ(nlohmann::json::parse(r.out)["level"], stored);
    }
}
