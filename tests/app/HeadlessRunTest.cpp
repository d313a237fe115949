// The executable as tools and players use it: command line, summary line, trace and data dir.

#include "platform/store/SqliteSettingsStore.h"
#include "profile/UserData.h"
#include "tests/support/RunGame.h"
#include "tests/support/ScratchDir.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Result = RunResult;

// The tests open this file directly, before a run to plant records and after it to read what the
// game stored.
fs::path GameSessionStoreFile(const fs::path& dataDir)
{
    return dataDir / "settings.db";
}
} // namespace

TEST(HeadlessRun, FixedFrameBudgetPrintsTheSummaryAndTrace)
{
    ScratchDir dir;
    fs::path trace = dir.Path() / "t.jsonl";
    Result r = RunSquishlane("run --headless --frames 120 --data-dir " + dir.Path().string() + " --trace " +
                             trace.string());
    ASSERT_EQ(r.status, 0) << r.err;
    // Parsing the whole of stdout also proves that nothing but the summary was printed there,
    // since any stray text would make the parse throw.
    auto summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["frames"], 120);
    EXPECT_TRUE(summary.contains("outcome"));
    auto events = ReadTrace(trace);
    // Without this an empty trace would pass, as the loop below would have nothing to check.
    ASSERT_FALSE(events.empty());
    for (const auto& e : events)
    {
        ASSERT_TRUE(e.contains("f"));
        ASSERT_TRUE(e.contains("kind"));
    }
}

// Each command line has its own mistake, such as an unknown flag, a word where a number belongs or
// a level range that runs backwards (5-2). Status 2 sets these apart from a run that starts and
// then fails with status 1.
TEST(HeadlessRun, BadArgumentsGiveOneLineAndStatusTwo)
{
    for (const char* args : {"run --headless --no-such-flag", "run --headless --frames abc",
                             "run --bot nobody", "run --ads maybe", "play --size 12", "frobnicate",
                             "play --levels 1-3", "play --auto-screenshots out --levels 5-2"})
    {
        Result r = RunSquishlane(args);
        EXPECT_EQ(r.status, 2) << args;
        // One newline means one complete line of error text: zero would be silence or an
        // unfinished line, and two or more would be a longer message than a user should get.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

TEST(HeadlessRun, VersionPrintsTheName)
{
    Result r = RunSquishlane("--version");
    EXPECT_EQ(r.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that leaves the text after the name open.
    EXPECT_EQ(r.out.rfind("squishlane ", 0), 0u);
}

// No bot plays here, so either ending is accepted. The ending named in the summary then decides
// which state and which analytics event the trace has to show, which ties the two outputs
// together.
TEST(HeadlessRun, LevelOnePlaysFromHomeToResultWithTheTraceInOrder)
{
    ScratchDir dir;
    fs::path trace = dir.Path() / "t.jsonl";
    Result r = RunSquishlane("run --headless --level 1 --bot none --data-dir " + dir.Path().string() +
                             " --trace " + trace.string());
    ASSERT_EQ(r.status, 0) << r.err;
    auto summary = nlohmann::json::parse(r.out);
    ASSERT_TRUE(summary["outcome"] == "win" || summary["outcome"] == "lose") << r.out;
    std::string outcome = summary["outcome"];
    // Each expected event, in this order.
    std::vector<std::function<bool(const nlohmann::json&)>> expected = {
        [](const auto& e) { return e["kind"] == "state" && e["to"] == "Init"; },
        [](const auto& e) { return e["kind"] == "scene" && e["op"] == "add" && e["name"] == "Home"; },
        [](const auto& e) { return e["kind"] == "state" && e["to"] == "Play"; },
        [](const auto& e) { return e["kind"] == "scene" && e["op"] == "unload" && e["name"] == "Home"; },
        [&](const auto& e) { return e["kind"] == "state" && e["to"] == (outcome == "win" ? "Win" : "Lose"); },
        [&](const auto& e) { return e["kind"] == "analytics" && e["name"] == outcome + "_1"; },
        [](const auto& e) { return e["kind"] == "scene" && e["op"] == "add" && e["name"] == "Result"; },
    };
    // Index of the next event still to be found. Events that don't match are passed over, so the
    // expected list has to appear in order but not side by side. A final value of 3 would mean
    // that Init, Home and Play were seen, but no unloading of Home after them.
    size_t next = 0;
    bool storeWrite = false;
    for (const auto& e : ReadTrace(trace))
    {
        // The bound is tested first because the trace goes on after the last match, when next
        // equals the size of the list and indexing with it would read past the end.
        if (next < expected.size() && expected[next](e)) ++next;
        // The write of the player record may come at any point in the trace, so it is tracked
        // apart from the ordered list.
        storeWrite = storeWrite || (e["kind"] == "store" && e["key"] == "user.dat");
    }
    EXPECT_EQ(next, expected.size()) << "stopped before expected event " << next;
    EXPECT_TRUE(storeWrite);
    // The store is a plain SQLite file other tools can read.
    fs::path db = dir.Path() / "settings.db";
    ASSERT_TRUE(fs::exists(db));
    // The shell's lookup succeeds only where the sqlite3 tool is installed; elsewhere this part is
    // left out and the test still counts.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0)
    {
        std::string cmd =
            "sqlite3 " + db.string() + " \"select count(*) from settings where key='user.dat'\"";
        FILE* pipe = popen(cmd.c_str(), "r");
        char buf[64] = {};
        ASSERT_NE(fgets(buf, sizeof(buf), pipe), nullptr);
        pclose(pipe);
        // The tool ends its answer with a newline. A count of 1 shows that repeated saves of the
        // record replace one row instead of adding more.
        EXPECT_EQ(std::string(buf), "1\n");
    }
}

// Three levels that parse as JSON but cannot be played: a road whose path has a single point, a
// level with no children, and a child whose template does not exist. For each, the error has to
// name the part at fault.
TEST(HeadlessRun, ABrokenLevelExitsWithOneClearError)
{
    ScratchDir dir;
    fs::path assets = dir.Path() / "assets";
    // Level1.json is overwritten for every case, so the test works on its own copy of the assets
    // and leaves the real ones alone for other tests.
    fs::copy(SQ_ASSETS_DIR, assets, fs::copy_options::recursive);
    struct Case
    {
        const char* level;
        const char* expect;
    } cases[] = {
        {R"({"name":"LevelBad","components":[{"type":"Level"}],
            "children":[{"template":"Sections/Road","name":"Road1","components":[{"type":"GroupPath","points":[[0,0,0]]}]}]})",
         "Road1"},
        {R"({"name":"LevelEmpty","components":[{"type":"Level"}]})", "LevelEmpty"},
        {R"({"name":"LevelMissing","components":[{"type":"Level"}],"children":[{"template":"Sections/NoSuchRoad","name":"Road1"}]})",
         "Sections/NoSuchRoad"},
    };
    for (const auto& c : cases)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the game is started to read it.
        std::ofstream(assets / "Levels" / "Level1.json") << c.level;
        // The shell sets the variable for this one command, which points the game at the copied
        // assets. The redirection truncates err.txt each time, so a name printed for an earlier
        // case cannot satisfy a later one.
        std::string cmdEnv = "SQ_ASSETS_DIR=" + assets.string() + " " + std::string(SQ_SQUISHLANE_EXE) +
                             " run --headless --level 1 --frames 600 --data-dir " +
                             (dir.Path() / "data").string() + " >/dev/null 2>" +
                             (dir.Path() / "err.txt").string();
        int raw = std::system(cmdEnv.c_str());
        // std::system returns a wait status, not the exit code; on Linux an exit code of 1 arrives
        // as 256, so it has to be unpacked first.
        EXPECT_EQ(WEXITSTATUS(raw), 1) << c.level;
        std::ifstream e(dir.Path() / "err.txt");
        std::string err((std::istreambuf_iterator<char>(e)), {});
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

// The player's progress survives a damaged data directory, and nothing in it reaches the terminal raw.
TEST(DamagedDataDir, ProgressSurvivesLogsStayCleanAndTheKeptCopyCanBeRestored)
{
    ScratchDir dir;
    const fs::path data = dir.Path() / "data";
    fs::create_directories(data);
    // The byte 0xff cannot occur in UTF-8, so one skin name spoils a record whose other values are
    // sound. The hex escape stops before the letter o, which is not a hex digit, so the byte
    // stands alone in the name.
    const std::string user =
        "{\"vip\":false,\"firstOpen\":false,\"rateShowed\":false,\"coins\":98765,\"level\":3,"
        "\"currentSkin\":\"Default\",\"ownedSkins\":[\"Fr\xffog\"],\"skinProgress\":0.5,"
        "\"unlockSkinIndex\":3,\"keyAmount\":2}";
    // In a raw literal the escapes stay as written, so the stored text is plain JSON. The escape
    // character, the bell and the newline appear only once the game decodes the strings, and would
    // then reach the log if printed as they are.
    const std::string shop = R"({"owned":["Default","\u001b]0;pwned\u0007\n[error] forged"],"newUnlocks":[],)"
                             R"("rvLocks":[],"currentSkin":"\u001b[2J\n[error] forged"})";
    {
        // The block closes this store before the game is started on the same file.
        sq::SqliteSettingsStore store(GameSessionStoreFile(data));
        ASSERT_TRUE(store.SetString("user.dat", user));
        ASSERT_TRUE(store.SetString("shop_save", shop));
        ASSERT_TRUE(store.Save());
    }
    const fs::path trace = dir.Path() / "t.jsonl";
    Result r = RunSquishlane("run --headless --log --frames 300 --data-dir " + data.string() + " --trace " +
                             trace.string());
    ASSERT_EQ(r.status, 0) << r.err;
    // The log has to mention the damaged record, yet contain neither a terminal escape nor a line
    // that begins with the forged error text.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\n[error] forged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("user.dat"), std::string::npos) << r.err;
    for (const auto& e : ReadTrace(trace))
        if (e["kind"] == "log")
        {
            // Taking the message out of the parsed JSON undoes the trace's own escaping, so this
            // checks the text as it was logged and not merely how the trace file spells it.
            std::string msg = e["msg"];
            EXPECT_EQ(msg.find_first_of("\x1b\n\r"), std::string::npos) << msg;
        }

    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(data / "backups"))
        copies.push_back(entry.path());
    // Only the player record needed a copy: the shop record holds odd strings but is readable
    // JSON.
    ASSERT_EQ(copies.size(), 1u);
    std::ifstream in(copies[0], std::ios::binary);
    // The copy must equal the planted text byte for byte, with 0xff still in it; a cleaned-up
    // version would not be the original to go back to.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), user);
    {
        sq::SqliteSettingsStore store(GameSessionStoreFile(data));
        auto now = UserData::Read(store.GetString("user.dat"));
        ASSERT_TRUE(now);
        EXPECT_EQ(now->coins, 98765);
        // The coins must be exactly those planted, while the level may have risen during the run
        // and is only required not to fall.
        EXPECT_GE(now->level, 3);
        EXPECT_EQ(now->unlockSkinIndex, 3);
    }

    Result restored = RunSquishlane("restore " + copies[0].string() + " --data-dir " + data.string());
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.out.find("restored user.dat"), std::string::npos) << restored.out;
    {
        sq::SqliteSettingsStore store(GameSessionStoreFile(data));
        // Restoring puts back the damaged text itself, not the repaired record that the run had
        // written in its place.
        EXPECT_EQ(store.GetString("user.dat"), user);
    }
    // The record it replaced was kept in turn.
    size_t kept = 0;
    // A file counts when its name starts with the prefix, as rfind from position 0 then returns 0.
    // The comparison binds tighter than the addition, so each such file adds one.
    for (const auto& entry : fs::directory_iterator(data / "backups"))
        kept += entry.path().filename().string().rfind("user.dat-", 0) == 0;
    EXPECT_EQ(kept, 2u);
    // No file of this name was made, so the command is refused with the status used for bad
    // arguments.
    EXPECT_EQ(RunSquishlane("restore " + (dir.Path() / "notacopy.txt").string()).status, 2);
}

// The records lie here as loose files and not as rows of a store. The reset has to delete them and
// report it, without creating settings.db on the way.
TEST(Reset, RemovesTheRecordFilesEvenWithoutAStore)
{
    ScratchDir dir;
    std::ofstream(dir.Path() / "user.dat") << "{}";
    std::ofstream(dir.Path() / "shop_save") << "{}";
    Result r = RunSquishlane("reset --data-dir " + dir.Path().string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "user.dat"));
    EXPECT_FALSE(fs::exists(dir.Path() / "shop_save"));
    EXPECT_FALSE(fs::exists(dir.Path() / "settings.db")) << "a reset creates no store";
    EXPECT_NE(r.out.find("removed file"), std::string::npos) << r.out;
}

TEST(HeadlessRun, StrictRunsOfEveryLevelMeetNoFaultAndPlayTheSameRun)
{
    // --strict stops on the first exception from game code; the game must throw none.
    for (int level : {1, 2, 3})
    {
        ScratchDir dir;
        // Both runs share the seed and the level but get separate data directories, so the strict
        // run does not start from a profile the plain run has already changed.
        const std::string common =
            "run --headless --seed 7 --level " + std::to_string(level) + " --data-dir ";
        Result plain = RunSquishlane(common + (dir.Path() / "plain").string());
        Result strict = RunSquishlane(common + (dir.Path() / "strict").string() + " --strict");
        ASSERT_EQ(strict.status, 0) << level << ": " << strict.err;
        // Comparing the complete output shows that the strict switch only watches the game and
        // does not alter how it plays.
        EXPECT_EQ(strict.out, plain.out) << level;
    }
}

TEST(HeadlessRun, TheLevelsThemePlaysInTheTraceUntilMusicIsSwitchedOff)
{
    ScratchDir dir;
    fs::path trace = dir.Path() / "t.jsonl";
    std::string args = "run --headless --level 3 --frames 120 --data-dir " + dir.Path().string() +
                       " --trace " + trace.string();
    Result r = RunSquishlane(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> music;
    for (const auto& e : ReadTrace(trace))
        if (e["kind"] == "music")
            music.push_back(e["op"].get<std::string>() + " " + e["key"].get<std::string>());
    // The comparison is with the complete list, so a second start of the theme, a stop or another
    // track within the 120 frames fails as well.
    EXPECT_EQ(music, (std::vector<std::string>{"play ConeAbstract"})) << "level 3 is a ConeAbstract level";

    {
        // The setting is written between the two runs, after the first process has ended and
        // before the next one opens the store.
        sq::SqliteSettingsStore store(GameSessionStoreFile(dir.Path()).string());
        ASSERT_TRUE(store.SetInt("MusicOn", 0));
        ASSERT_TRUE(store.Save());
    }
    // The same arguments reuse the data directory, so this run finds the stored setting. They also
    // reuse the trace path, so the check holds only when the first run's events are no longer in
    // the file.
    r = RunSquishlane(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& e : ReadTrace(trace))
        EXPECT_NE(e["kind"], "music") << e.dump();
}

namespace
{
// Starts the executable with `args` (stdout and stderr to files in `dir`); the child's pid.
pid_t StartSquishlane(const std::vector<std::string>& args, const fs::path& dir)
{
    // Both processes continue from here. The child replaces itself with the game, and the parent
    // returns at the end with the child's id, or with -1 when the fork failed, which the caller
    // has to check.
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Reopened in the child only, so the test's own output stays where it was; the redirected
        // descriptors carry over into the game through execv.
        std::freopen((dir / "stdout.txt").c_str(), "w", stdout);
        std::freopen((dir / "stderr.txt").c_str(), "w", stderr);
        // The first entry is the program's own path by convention. The pointers refer to strings
        // owned by the caller, which outlive the call, and execv does not write through them, so
        // casting away const is harmless.
        std::vector<char*> argv{const_cast<char*>(SQ_SQUISHLANE_EXE)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        execv(SQ_SQUISHLANE_EXE, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream flushing the
        // child inherited from the test process, and 127 is the shell's status for a command that
        // was not found.
        _exit(127);
    }
    return pid;
}

// Waits until the file holds `text` (a run under way) or the child ended; false when it ended.
bool WaitForText(const fs::path& file, const std::string& text, pid_t child)
{
    // At 10 ms a round this gives up after about 30 seconds, and a timeout returns false just as
    // an ended child does.
    for (int i = 0; i < 3000; ++i)
    {
        if (ReadFileBytes(file).find(text) != std::string::npos) return true;
        // WNOHANG gives 0 while the child still runs. Once it returns the id the child has been
        // reaped, so the caller must not wait for it again after a false result.
        if (waitpid(child, nullptr, WNOHANG) == child) return false;
        usleep(10 * 1000);
    }
    return false;
}
} // namespace

TEST(HeadlessRun, AQuitSignalSavesReportsTheRunInterruptedAndExitsWithItsNumber)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(signal);
        ScratchDir dir;
        const fs::path data = dir.Path() / "data";
        const fs::path trace = dir.Path() / "t.jsonl";
        // A road the runner crawls along: the run is still under way when the signal comes.
        const fs::path level = dir.Path() / "crawl.json";
        WriteFileBytes(level, R"({"name":"LevelCrawl","components":[{"type":"Level"}],"children":[
            {"template":"Sections/Road","name":"Road1",
             "components":[{"type":"GroupPath","speed":0.01,"points":[[0,0,0],[0,0,4000]]}]},
            {"template":"Sections/AirLine","name":"Flight"}]})");
        // The frame budget is far too large to be used up first, so only the signal can end this
        // run.
        const pid_t child =
            StartSquishlane({"run", "--headless", "--level-file", level.string(), "--frames", "100000000",
                             "--data-dir", data.string(), "--trace", trace.string()},
                            dir.Path());
        ASSERT_GT(child, 0);
        // The signal is held back until the trace shows the Play state, so it interrupts a level
        // in progress and not the start-up.
        ASSERT_TRUE(WaitForText(trace, "\"to\":\"Play\"", child)) << ReadFileBytes(dir.Path() / "stderr.txt");
        kill(child, signal);
        int raw = 0;
        ASSERT_EQ(waitpid(child, &raw, 0), child);
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself, not by the game";
        // The shell's convention for a program ended by a signal: 143 for SIGTERM (15), 130 for
        // SIGINT (2) and 129 for SIGHUP (1).
        EXPECT_EQ(WEXITSTATUS(raw), 128 + signal);
        // Read only after the child has been waited for, when its output is complete.
        const nlohmann::json summary = nlohmann::json::parse(ReadFileBytes(dir.Path() / "stdout.txt"));
        EXPECT_EQ(summary["outcome"], "interrupted") << summary.dump();
        // The quit notice was heard: the record was written with the app marked as opened before.
        sq::SqliteSettingsStore store(GameSessionStoreFile(data));
        auto record = UserData::Read(store.GetString("user.dat"));
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->firstOpen);
    }
}

namespace
{
// What one process left behind after several runs: its status and output, its trace, one summary
// for each output line, and the two stored records as they stood once it had ended.
struct LoopRun
{
    Result result;
    std::vector<nlohmann::json> trace;
    std::vector<nlohmann::json> summaries;
    nlohmann::json user, shop;
};

LoopRun PlayLoop(const std::string& ads, int runs, const ScratchDir& dir)
{
    LoopRun run;
    // The ad mode is part of both names, so two modes played in one scratch directory share
    // neither a trace nor a profile.
    const fs::path trace = dir.Path() / ("loop-" + ads + ".jsonl");
    const fs::path data = dir.Path() / ("data-" + ads);
    run.result =
        RunSquishlane("run --headless --bot strong --ads " + ads + " --runs " + std::to_string(runs) +
                      " --data-dir " + data.string() + " --trace " + trace.string());
    run.trace = ReadTrace(trace);
    std::istringstream lines(run.result.out);
    for (std::string line; std::getline(lines, line);)
        run.summaries.push_back(nlohmann::json::parse(line));
    sq::SqliteSettingsStore store(GameSessionStoreFile(data));
    // A missing record reads as an empty object, so a test fails on the value it looks for and not
    // on parsing an empty string.
    run.user = nlohmann::json::parse(store.GetString("user.dat", "{}"));
    run.shop = nlohmann::json::parse(store.GetString("shop_save", "{}"));
    return run;
}

// Matchers should test the kind before any field that belongs to that kind: reading an absent key
// from a constant JSON object is undefined, and && stops before it gets there.
int Count(const LoopRun& run, const std::function<bool(const nlohmann::json&)>& match)
{
    int n = 0;
    for (const auto& e : run.trace)
        n += match(e) ? 1 : 0;
    return n;
}
} // namespace

// Runs in a row go through every screen between them the ordinary way, and what the screens pay
// is what the stored profile holds.
TEST(HeadlessRun, RunsInARowTakeEveryScreenAndKeepTheProfile)
{
    ScratchDir dir;
    for (const std::string ads : {"reward", "fail"})
    {
        SCOPED_TRACE(ads);
        LoopRun run = PlayLoop(ads, 9, dir);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        ASSERT_EQ(run.summaries.size(), 9u);
        for (const char* screen : {"Home", "Result", "RewardSkin", "ChestRoom"})
            EXPECT_GT(Count(run, [&](const auto& e)
                            { return e["kind"] == "scene" && e["op"] == "add" && e["name"] == screen; }),
                      0)
                << screen;
        // None of these messages may occur: they tell of scenes that failed to load or unload and
        // of a screen that did not lead on to the next run.
        EXPECT_EQ(Count(run,
                        [](const auto& e)
                        {
                            if (e["kind"] != "log") return false;
                            const std::string msg = e["msg"];
                            return msg.find("couldn't be loaded") != std::string::npos ||
                                   msg.find("is not loaded") != std::string::npos ||
                                   msg.find("did not lead to the next run") != std::string::npos;
                        }),
                  0);
        // The data directory starts out empty, so the sum of the payments in the trace has to
        // equal the stored balance. A payment that was traced but not stored, or stored but not
        // traced, would part the two.
        int paid = 0;
        for (const auto& e : run.trace)
            if (e["kind"] == "gems") paid += e["amount"].get<int>();
        EXPECT_GT(paid, 0);
        EXPECT_EQ(run.user["coins"], paid);
        // The last run's result is left on screen, unpaid: the balance it saw is all that was paid.
        EXPECT_EQ(run.summaries.back()["coins"], paid);
        // The level counts all nine wins, the last one too although its result was never paid: 1 +
        // 9 = 10.
        EXPECT_EQ(run.user["level"], 10);
        const auto clicked = [&](const char* control) {
            return Count(run, [&](const auto& e) { return e["kind"] == "click" && e["control"] == control; });
        };
        // Comparing two booleans checks both directions: the skip button is used when ads fail,
        // and must not be used when they pay out. The next line does the same for owning more than
        // one skin.
        EXPECT_EQ(clicked("RewardSkin/SkipButton") > 0, ads == "fail");
        EXPECT_EQ(run.shop["owned"].size() > 1, ads == "reward") << run.shop.dump();
        EXPECT_GT(clicked("ChestRoom/closeButton"), 0);
    }
}

TEST(HeadlessRun, AScriptWaitsForAControlAndFailsNamingOneThatNeverComes)
{
    ScratchDir dir;
    const fs::path good = dir.Path() / "good.json", bad = dir.Path() / "bad.json";
    // Each click is preceded by a wait for the same control, so the script does not depend on how
    // long a screen takes to appear.
    std::ofstream(good) << R"([{"f":1,"wait":"Home/StartButton"},{"f":1,"click":"Home/StartButton"},
                               {"f":2,"wait":"Result/gemButton","timeout":120},{"f":2,"click":"Result/gemButton"}])";
    std::ofstream(bad) << R"([{"f":1,"wait":"Home/NoSuchButton","timeout":2}])";
    fs::path trace = dir.Path() / "t.jsonl";
    Result r = RunSquishlane("run --headless --level 1 --bot strong --runs 2 --script " + good.string() +
                             " --data-dir " + (dir.Path() / "a").string() + " --trace " + trace.string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> clicks;
    for (const auto& e : ReadTrace(trace))
        if (e["kind"] == "click") clicks.push_back(e["control"]);
    // The script took the screens it named; the bot took them only once the script was done.
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], "Home/StartButton");
    EXPECT_EQ(clicks[1], "Result/gemButton");
    // The script holds two clicks only, so the third, which starts the second run, has to come
    // from the bot.
    EXPECT_EQ(clicks[2], "Home/StartButton");

    r = RunSquishlane("run --headless --level 1 --bot strong --script " + bad.string() + " --data-dir " +
                      (dir.Path() / "b").string());
    // A wait that runs out is a failed run (1), not a bad command line (2), and the error quotes
    // the control so the script's author can find it.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("\"Home/NoSuchButton\""), std::string::npos) << r.err;
}
