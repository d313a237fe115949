// The executable on a data directory someone else is using or has tampered with: progress is
// neither lost nor silently dropped.

#include "platform/app/DataDirLock.h"
#include "platform/store/SqliteSettingsStore.h"
#include "profile/UserData.h"
#include "tests/support/RunGame.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Coins of 587 and level 6 are the marks the tests look for: the coins must not shrink, and one
// win turns the level into 7. The text has no single quote, which lets it be pasted into an SQL
// literal below.
const char* STORED_RECORD = R"({"vip":false,"firstOpen":false,"rateShowed":false,"coins":587,"level":6,)"
                            R"("currentSkin":"Default","ownedSkins":[],"skinProgress":0.5,)"
                            R"("unlockSkinIndex":1,"keyAmount":2})";

// Opens the store afresh on each call and closes it on return, so it sees what is in the file at
// that moment. The result is empty when the stored text cannot be read as a record.
std::optional<UserData> StoredRecord(const fs::path& data)
{
    sq::SqliteSettingsStore store(data / "settings.db");
    return UserData::Read(store.GetString("user.dat"));
}

// SQLite allocates the error text, so it has to be released with sqlite3_free, which accepts the
// null left behind by a statement that succeeded.
void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

std::string RunArgs(const fs::path& data, const std::string& more = "")
{
    return "run --headless --level 1 --bot strong --data-dir " + data.string() + " " + more;
}
} // namespace

TEST(HostileDataDir, ARecordStoredAsABlobIsReadAndItsProgressKept)
{
    ScratchDir dir;
    const fs::path data = dir / "data";
    {
        // Opening the store once creates the file and its settings table, which the plain SQL
        // insert below relies on.
        sq::SqliteSettingsStore store(data / "settings.db");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &db), SQLITE_OK);
    // The cast keeps the bytes of the record but changes the type SQLite stores them under, so a
    // reader that accepts only text values would miss the progress.
    Exec(db, std::string("INSERT INTO settings VALUES('user.dat', CAST('") + STORED_RECORD + "' AS BLOB))");
    sqlite3_close(db);
    RunResult r = RunSquishlane(RunArgs(data));
    ASSERT_EQ(r.status, 0) << r.err;
    auto record = StoredRecord(data);
    ASSERT_TRUE(record);
    EXPECT_GE(record->coins, 587) << r.out;
    EXPECT_EQ(record->level, 7) << "level 6 won";
    EXPECT_EQ(record->unlockSkinIndex, 1);
    EXPECT_FALSE(fs::exists(data / "backups")) << "nothing was unreadable, so nothing was kept aside";
}

// The test process itself plays the first game by holding the lock, so the error has to name its
// own process id. Every command that could change the directory is tried against it.
TEST(HostileDataDir, ASecondGameOnTheSameDirectoryNamesTheFirstAndWritesNothing)
{
    ScratchDir dir;
    const fs::path data = dir / "data";
    {
        sq::SqliteSettingsStore store(data / "settings.db");
        store.SetString("user.dat", STORED_RECORD);
        store.Save();
    }
    fs::create_directories(data / "backups");
    WriteFileBytes(data / "backups/user.dat-20250101-000000.json", UserData{}.Write());
    // The database is compared byte for byte after each command, so even a write that left the
    // record's values unchanged would show.
    const std::string before = ReadFileBytes(data / "settings.db");
    {
        sq::DataDirLock first;
        std::string detail;
        ASSERT_EQ(first.Take(data, detail), sq::DataDirLock::Result::Taken) << detail;
        for (const char* command : {"run --headless --level 1", "play --level 1 --frames 10",
                                    "restore backups/user.dat-20250101-000000.json", "reset"})
        {
            SCOPED_TRACE(command);
            RunResult r =
                RunSquishlane(std::string(command) + " --data-dir " + data.string(), "env -u DISPLAY");
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.err.find("in use by another game (process " + std::to_string(getpid()) + ")"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(ReadFileBytes(data / "settings.db"), before);
            EXPECT_FALSE(fs::exists(data / "settings.db-wal")) << "not even opened";
        }
    }
    EXPECT_EQ(StoredRecord(data)->coins, 587);
    // The first game has gone (its lock with it), though the lock file with its id is still there.
    ASSERT_TRUE(fs::exists(data / sq::DataDirLock::FILE_NAME));
    RunResult r = RunSquishlane(RunArgs(data));
    EXPECT_EQ(r.status, 0) << r.err;
    // The level has moved from 6 to 7, so this game could both take the lock and save.
    EXPECT_EQ(StoredRecord(data)->level, 7);
}

TEST(HostileDataDir, TheLockFileHoldsExactlyTheHoldersIdWhateverAnEarlierHolderLeft)
{
    const std::string own = std::to_string(getpid()) + "\n";
    // The long entry matters most: writing 1234 and a newline over it without truncating would
    // leave 432109876 as a second line. The last entry is the holder's own id, left from before.
    for (const std::string& left : {std::string(), std::string("7\n"), std::string("98765432109876\n"), own})
    {
        SCOPED_TRACE("left: " + left);
        ScratchDir dir;
        // For the empty case no file is written, so it covers a directory that has never been
        // locked.
        if (!left.empty()) WriteFileBytes(dir / sq::DataDirLock::FILE_NAME, left);
        sq::DataDirLock lock;
        std::string detail;
        ASSERT_EQ(lock.Take(dir.Path(), detail), sq::DataDirLock::Result::Taken) << detail;
        EXPECT_EQ(ReadFileBytes(dir / sq::DataDirLock::FILE_NAME), own);
    }
}

TEST(HostileDataDir, AStoreHeldByAnotherProgramLosesNothingSilently)
{
    ScratchDir dir;
    const fs::path data = dir / "data";
    {
        sq::SqliteSettingsStore store(data / "settings.db");
        store.SetString("user.dat", STORED_RECORD);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &db), SQLITE_OK);
    // Takes SQLite's write lock at once, without waiting for a first write. Others can still read,
    // so the game loads the record but cannot save over it.
    Exec(db, "BEGIN IMMEDIATE");
    const fs::path trace = dir / "t.jsonl";
    RunResult r = RunSquishlane(RunArgs(data, "--runs 2 --trace " + trace.string()));
    // Nothing was changed in the transaction, so this merely gives up the lock, which the later
    // reads and the next game need.
    Exec(db, "COMMIT");
    sqlite3_close(db);
    EXPECT_EQ(r.status, 1) << "the progress of the run is lost: not a success";
    EXPECT_NE(r.err.find("\"user.dat\" could not be saved"), std::string::npos) << r.err;
    size_t toasts = 0;
    // The lambda is called on the spot and returns the trace's lines by value; the range-based
    // loop keeps that temporary alive until it ends.
    for (const std::string& line :
         [&]
         {
             std::vector<std::string> lines;
             std::istringstream in(ReadFileBytes(trace));
             for (std::string l; std::getline(in, l);)
                 lines.push_back(l);
             return lines;
         }())
        toasts += nlohmann::json::parse(line)["kind"] == "toast";
    // Two runs are played and neither can be saved, yet only one toast may appear.
    EXPECT_EQ(toasts, 1u) << "the player is told once";
    // The record the other program held is untouched, and the next game plays on from it.
    auto record = StoredRecord(data);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->level, 6);
    RunResult again = RunSquishlane(RunArgs(data));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(StoredRecord(data)->level, 7);
}

TEST(HostileDataDir, AReadOnlyDataDirectoryIsReportedAtTheStartAndThePlayerKeepsTheProgress)
{
    // Root writes wherever it likes: the game runs as nobody, for whom the folder is read-only.
    if (getuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and setpriv to run the game as another user";
    // A checkout inside a private folder (mktemp -d) keeps the game itself out of nobody's reach.
    const std::string reach = "setpriv --reuid=65534 --regid=65534 --clear-groups test -x " +
                              std::string(SQ_SQUISHLANE_EXE) + " -a -r " + SQ_ASSETS_DIR +
                              "/Scenes/Home.json";
    // The check runs as the same user the game will have, and asks for an executable game and a
    // readable asset; a non-zero status skips the test.
    if (std::system(reach.c_str()) != 0)
        GTEST_SKIP() << "nobody cannot reach the game's build or its assets here";
    ScratchDir dir;
    const fs::path data = dir / "data";
    {
        sq::SqliteSettingsStore store(data / "settings.db");
        store.SetString("user.dat", STORED_RECORD);
        store.Save();
    }
    // The other user needs read and execute rights here to pass through to the data folder.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::directory_iterator(data))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder loses its write permission as well as the files, since SQLite also creates
    // journal files beside the database.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Only the game gives up root. Clearing the extra groups matters because one of them could
    // still grant write access.
    RunResult r =
        RunSquishlane(RunArgs(data, "--runs 2"), "setpriv --reuid=65534 --regid=65534 --clear-groups");
    // Unlike a save that fails midway, this loss is announced at the start, so the run still ends
    // as a success.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("progress will not be kept"), std::string::npos) << r.err;
    std::istringstream lines(r.out);
    std::string first;
    // Two runs print two summaries; the first is enough to show that the stored coins were loaded.
    ASSERT_TRUE(std::getline(lines, first)) << r.err;
    EXPECT_GE(nlohmann::json::parse(first)["coins"].get<int>(), 587) << "the stored gems are still there";
    fs::permissions(data, fs::perms::owner_all);
}
