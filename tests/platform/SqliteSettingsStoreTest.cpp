// The SQLite settings store on real files: durability, bad files, and readability by other tools.

#include "platform/store/SqliteSettingsStore.h"

#include "platform/trace/Trace.h"
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sqlite3.h>

using namespace sq;
namespace fs = std::filesystem;

namespace
{
// Tests that need the command-line tool skip themselves when this is false; only the exit status
// counts, the output is dropped.
bool HaveSqliteCli()
{
    return std::system("sqlite3 -version > /dev/null 2>&1") == 0;
}

// The statement sits inside double quotes on a shell command line, so it must not contain double
// quotes, dollar signs or backticks. Error output goes to the same file as the rows, which puts it
// in the failure message.
std::string RunSqliteCli(const fs::path& db, const std::string& sql, const fs::path& out)
{
    std::string command = "sqlite3 '" + db.string() + "' \"" + sql + "\" > '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(out);
    return ReadFileBytes(out);
}

// True at the first warning whose message contains the text. Use LoggedAt where the number of
// messages matters.
bool LoggedWarningNaming(const TraceCapture& capture, const std::string& text)
{
    for (const auto& e : capture.OfKind("log"))
        if (e["level"] == "warning" && e["msg"].get<std::string>().find(text) != std::string::npos)
            return true;
    return false;
}

// Pairs with ExpectSample: change both together. The rows cover the three value types and a key
// that contains SQL.
void WriteSample(SettingsStore& store)
{
    store.SetString("user.dat", R"({"vip":false,"coins":460})");
    store.SetInt("SoundOn", 0);
    store.SetFloat("LevelListPosition", 0.16666667f);
    store.SetString("x'); DROP TABLE settings; --", "still data");
}

void ExpectSample(const SettingsStore& store)
{
    EXPECT_EQ(store.GetString("user.dat"), R"({"vip":false,"coins":460})");
    // The default of 1 differs from the stored 0, so a missing row fails here.
    EXPECT_EQ(store.GetInt("SoundOn", 1), 0);
    EXPECT_EQ(store.GetFloat("LevelListPosition"), 0.16666667f);
    EXPECT_EQ(store.GetString("x'); DROP TABLE settings; --"), "still data");
}
} // namespace

TEST(SqliteSettingsStore, ValuesSurviveReopenInANewDirectory)
{
    ScratchDir dir;
    // Neither parent directory exists yet, so the store has to create both.
    const fs::path file = dir / "deep/er/settings.db";
    {
        SqliteSettingsStore store(file);
        EXPECT_TRUE(store.Durable());
        WriteSample(store);
        store.SetInt("gone", 1);
        // Written and deleted in the same session: the deletion has to last as well as the writes.
        store.DeleteKey("gone");
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    SqliteSettingsStore store(file);
    ExpectSample(store);
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_TRUE(store.MovedAside().empty());
}

TEST(SqliteSettingsStore, CommittedWritesSurviveAProcessThatDiesWithoutClosing)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    // The statement runs in a child process, and the parent goes on only after it has ended. _Exit
    // runs no destructors or exit handlers, and code 3 tells this planned end from a crash or a
    // normal return.
    EXPECT_EXIT(
        {
            auto* store = new SqliteSettingsStore(file); // never destroyed: nothing is checkpointed
            WriteSample(*store);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    // The rows may still be only in the write-ahead log the dead process left behind; opening the
    // file has to recover them.
    SqliteSettingsStore store(file);
    ExpectSample(store);
}

TEST(SqliteSettingsStore, TheSqliteToolReadsTheFileWhileItIsOpen)
{
    if (!HaveSqliteCli()) GTEST_SKIP() << "sqlite3 command-line tool not installed";
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    SqliteSettingsStore store(file);
    WriteSample(store);
    std::string rows =
        RunSqliteCli(file, "SELECT key, typeof(value), value FROM settings ORDER BY key", dir / "out.txt");
    // The float was widened to a double, and the tool prints that with 15 significant digits,
    // hence 0.16666667163372. Keys sort by byte value, so capitals come before small letters.
    EXPECT_EQ(rows, "LevelListPosition|real|0.16666667163372\n"
                    "SoundOn|integer|0\n"
                    "user.dat|text|{\"vip\":false,\"coins\":460}\n"
                    "x'); DROP TABLE settings; --|text|still data\n");
    // In this mode a reader does not block the writer or wait for it, which lets the tool work
    // while the store stays open.
    EXPECT_EQ(RunSqliteCli(file, "PRAGMA journal_mode", dir / "mode.txt"), "wal\n");
}

// The content is a std::string, not a C string, because several cases hold NUL bytes.
struct BadFile
{
    friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string bytes;
};

class SqliteBadFileTest : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(SqliteBadFileTest, IsMovedAsideAndTheStoreStartsEmpty)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    WriteFileBytes(file, GetParam().bytes);
    {
        // Created before the store, because the bad file is found and reported during
        // construction.
        TraceCapture capture;
        SqliteSettingsStore store(file);
        EXPECT_TRUE(LoggedWarningNaming(capture, file.string()));
        EXPECT_TRUE(store.Durable());
        EXPECT_EQ(store.MovedAside(), fs::path(file.string() + ".corrupt-1"));
        EXPECT_FALSE(store.HasKey("user.dat"));
        WriteSample(store);
        ExpectSample(store);
    }
    // The copy must equal the original byte for byte, so that whatever was in it can still be
    // examined.
    EXPECT_EQ(ReadFileBytes(file.string() + ".corrupt-1"), GetParam().bytes);
    // The replacement is a normal database: a second open finds the new rows and moves nothing.
    SqliteSettingsStore reopened(file);
    ExpectSample(reopened);
    EXPECT_TRUE(reopened.MovedAside().empty());
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string RandomBytes(size_t n)
{
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(rng());
    return s;
}

// Lengths are given because the literals contain NULs. The 19 bytes are the 16-byte header string,
// two more bytes and the literal's own terminator; the last case is 16 + 4080 = 4096 bytes.
const BadFile BAD_FILES[] = {
    {"Text", "{\"coins\":460}\n"},
    {"RandomBytes", RandomBytes(8192)},
    {"TruncatedHeader", std::string("SQLite format 3\0\x10\0", 19)},
    {"HeaderThenGarbage", std::string("SQLite format 3\0", 16) + RandomBytes(4080)},
};

INSTANTIATE_TEST_SUITE_P(Files, SqliteBadFileTest, ::testing::ValuesIn(BAD_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, EachBadFileGetsItsOwnCopy)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    // The first round leaves a working database at the path, and the second overwrites it with
    // garbage. Since .corrupt-1 is taken by then, the next copy must get number 2 and leave the
    // first as it was.
    for (int n = 1; n <= 2; ++n)
    {
        WriteFileBytes(file, "garbage " + std::to_string(n));
        SqliteSettingsStore store(file);
        EXPECT_EQ(store.MovedAside(), fs::path(file.string() + ".corrupt-" + std::to_string(n)));
    }
    EXPECT_EQ(ReadFileBytes(file.string() + ".corrupt-1"), "garbage 1");
    EXPECT_EQ(ReadFileBytes(file.string() + ".corrupt-2"), "garbage 2");
}

TEST(SqliteSettingsStore, ADatabaseOfAnotherLayoutIsMovedAside)
{
    if (!HaveSqliteCli()) GTEST_SKIP() << "sqlite3 command-line tool not installed";
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    // A sound SQLite file whose table has the expected name but other columns, so the layout alone
    // must cause the move.
    RunSqliteCli(file, "CREATE TABLE settings(name TEXT, data BLOB)", dir / "out.txt");
    SqliteSettingsStore store(file);
    EXPECT_FALSE(store.MovedAside().empty());
    EXPECT_TRUE(store.SetInt("SoundOn", 1));
    EXPECT_EQ(store.GetInt("SoundOn"), 1);
}

TEST(SqliteSettingsStore, ADamagedDatabaseKeepsTheRowsThatCanBeRead)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    constexpr int KEYS = 400;
    // Zero padding makes text order equal number order: k0002 sorts before k0010, while k2 would
    // sort after k10.
    auto keyName = [](int i) { return fmt::format("k{:04}", i); };
    {
        // Closing the store folds the log into the main file. The bytes read next therefore hold
        // all the rows, and no log is left that could repair the damaged page.
        SqliteSettingsStore store(file);
        for (int i = 0; i < KEYS; ++i)
            store.SetString(keyName(i), std::string(100, char('a' + i % 26)));
    }
    // Later keys sit on later pages: break the type byte of the last page.
    std::string bytes = ReadFileBytes(file);
    constexpr size_t PAGE = 4096;
    // Makes sure that the page to be broken is far from the first one and that several others stay
    // readable.
    ASSERT_GT(bytes.size(), 4 * PAGE);
    // A database is a whole number of pages, so this is the first byte of the last one. On a
    // b-tree page after the first, that byte is the page type, and 0x55 is not a valid one.
    bytes[bytes.size() - PAGE] = '\x55';
    WriteFileBytes(file, bytes);

    TraceCapture capture;
    SqliteSettingsStore store(file);
    EXPECT_TRUE(LoggedWarningNaming(capture, file.string()));
    ASSERT_FALSE(store.MovedAside().empty());
    EXPECT_EQ(ReadFileBytes(store.MovedAside()), bytes);
    // Counts the rows that came through. A row may be lost, but one that is present must have its
    // full value.
    int kept = 0;
    for (int i = 0; i < KEYS; ++i)
        if (store.HasKey(keyName(i)))
        {
            ++kept;
            EXPECT_EQ(store.GetString(keyName(i)), std::string(100, char('a' + i % 26)));
        }
    EXPECT_GT(kept, KEYS / 2);
    // At least one row must be missing, or the damage hit nothing and the test proved nothing.
    EXPECT_LT(kept, KEYS);
    EXPECT_TRUE(store.HasKey(keyName(0)));
    EXPECT_TRUE(store.SetInt("after", 1));
}

TEST(SqliteSettingsStore, AnUnopenablePathFallsBackToMemoryAndLeavesItAlone)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    // The child makes the directory non-empty, so a plain remove would fail on it, and its
    // survival shows that the path was left alone.
    fs::create_directories(file / "child"); // a directory where the file should be
    TraceCapture capture;
    SqliteSettingsStore store(file);
    EXPECT_FALSE(store.Durable());
    EXPECT_TRUE(store.MovedAside().empty());
    EXPECT_TRUE(fs::is_directory(file / "child"));
    bool loggedError = false;
    for (const auto& e : capture.OfKind("log"))
        loggedError |=
            e["level"] == "error" && e["msg"].get<std::string>().find(file.string()) != std::string::npos;
    EXPECT_TRUE(loggedError);
    EXPECT_TRUE(store.SetInt("SoundOn", 0));
    EXPECT_EQ(store.GetInt("SoundOn", 1), 0);
    // The fallback takes writes and gives them back, but Save must not claim that they reached the
    // disk.
    EXPECT_FALSE(store.Save());
}

namespace
{
// Runs statements on the file through a connection of its own, as another program would.
struct OtherProgram
{
    sqlite3* db = nullptr;
    // sqlite3_open creates a file that is not there, which the foreign-layout cases rely on to
    // build theirs.
    explicit OtherProgram(const fs::path& file) { sqlite3_open(file.c_str(), &db); }
    ~OtherProgram() { sqlite3_close(db); }
    void Exec(const std::string& sql)
    {
        // SQLite allocates the message and the caller frees it. It stays null on success, and
        // sqlite3_free accepts null.
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
};

// Counts matches instead of stopping at the first, so a test can require exactly one report; each
// true comparison adds 1.
size_t LoggedAt(const TraceCapture& capture, const std::string& level, const std::string& text)
{
    size_t n = 0;
    for (const auto& e : capture.OfKind("log"))
        n += e["level"] == level && e["msg"].get<std::string>().find(text) != std::string::npos;
    return n;
}
} // namespace

TEST(SqliteSettingsStore, AValueOfAnyStoredTypeReadsAsItsText)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    {
        // Opening and closing the store is enough to create the table the inserts below need.
        SqliteSettingsStore store(file);
    }
    const std::string record = R"({"coins":587,"level":6})";
    {
        OtherProgram other(file);
        other.Exec("INSERT INTO settings VALUES('blob', CAST('" + record + "' AS BLOB))");
        other.Exec("INSERT INTO settings VALUES('integer', 42)");
        other.Exec("INSERT INTO settings VALUES('real', 0.5)");
        other.Exec("INSERT INTO settings VALUES('null', NULL)");
        other.Exec("INSERT INTO settings VALUES('empty blob', X'')");
    }
    SqliteSettingsStore store(file);
    struct Case
    {
        // An empty optional means there is no text to return, which is not the same as empty text.
        const char* key;
        std::optional<std::string> text;
    };
    // The NULL row and the missing key both give nullopt, while the empty blob gives an empty
    // string.
    for (const Case& c : {Case{"blob", record}, Case{"integer", "42"}, Case{"real", "0.5"},
                          Case{"null", std::nullopt}, Case{"empty blob", ""}, Case{"missing", std::nullopt}})
        EXPECT_EQ(store.GetText(c.key), c.text) << c.key;
    EXPECT_EQ(store.GetString("blob"), record) << "a blob's bytes are its text";
    // The row exists although it has no text, so HasKey and GetText answer differently for it.
    EXPECT_TRUE(store.HasKey("null"));
}

TEST(SqliteSettingsStore, AForeignLayoutIsMovedAsideWithOneErrorAndItsRecordsKept)
{
    struct Case
    {
        const char* name;
        const char* sql;
        // In the first case the only key is the integer 1, so nothing is copied. The other three
        // hold a user.dat row that must reach the new file.
        bool recordKept; // the text-keyed rows are copied over
    } cases[] = {
        {"integer key",
         "CREATE TABLE settings(key INTEGER PRIMARY KEY, value); INSERT INTO settings VALUES(1, 'x')", false},
        {"delete trigger",
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
         "INSERT INTO settings VALUES('user.dat', '{\"coins\":5}');"
         "CREATE TRIGGER wipe AFTER UPDATE ON settings BEGIN DELETE FROM settings; END",
         true},
        {"a view",
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
         "INSERT INTO settings VALUES('user.dat', '{\"coins\":5}'); CREATE VIEW v AS SELECT 1",
         true},
        {"extra column",
         "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value, owner TEXT);"
         "INSERT INTO settings VALUES('user.dat', '{\"coins\":5}', 'me')",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The path comes from the test's name, so all cases use the same one; the previous round's
        // destructor has already removed its files.
        ScratchDir dir;
        const fs::path file = dir / "settings.db";
        {
            OtherProgram other(file);
            other.Exec(c.sql);
        }
        TraceCapture capture;
        SqliteSettingsStore store(file);
        EXPECT_FALSE(store.MovedAside().empty());
        // Moving the file and copying its rows must together give one error, not one for each
        // step.
        EXPECT_EQ(LoggedAt(capture, "error", file.string()), 1u);
        EXPECT_TRUE(store.Durable());
        EXPECT_EQ(store.HasKey("user.dat"), c.recordKept);
        // Writes work and stay: no trigger of the old file acts on them.
        EXPECT_TRUE(store.SetString("user.dat", "{\"coins\":6}"));
        // Setting a key that already exists is what could fire the AFTER UPDATE trigger, and that
        // would empty the table before the read below.
        EXPECT_TRUE(store.SetString("user.dat", "{\"coins\":7}"));
        EXPECT_EQ(store.GetString("user.dat"), "{\"coins\":7}");
    }
}

TEST(SqliteSettingsStore, AFileThatCannotBeWrittenIsStillReadAndReportedNotDurable)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    {
        // Closing this store brings the row into the main file, so removing the log files
        // afterwards loses nothing.
        SqliteSettingsStore store(file);
        store.SetString("user.dat", R"({"coins":1121,"level":12})");
        store.Save();
    }
    // The log cannot be made beside the file (as in a read-only folder, which root would not feel).
    fs::remove(file.string() + "-wal");
    fs::remove(file.string() + "-shm");
    // SQLite needs these two names for its log and shared-memory files; a directory in the way
    // stops it from creating either.
    fs::create_directories(file.string() + "-wal");
    fs::create_directories(file.string() + "-shm");
    TraceCapture capture;
    SqliteSettingsStore store(file);
    EXPECT_FALSE(store.Durable());
    EXPECT_FALSE(store.Problem().empty());
    EXPECT_TRUE(store.MovedAside().empty()) << "an unwritable file is not damaged";
    EXPECT_EQ(store.GetString("user.dat"), R"({"coins":1121,"level":12})") << "the progress is still there";
    EXPECT_EQ(LoggedAt(capture, "error", file.string()), 1u);
    // Reading still works, but Save has to report that changes are not kept on disk.
    EXPECT_FALSE(store.Save());
}

TEST(SqliteSettingsStore, AWriteLockHeldByAnotherProgramFailsTheWriteInsteadOfWaiting)
{
    ScratchDir dir;
    const fs::path file = dir / "settings.db";
    SqliteSettingsStore store(file);
    ASSERT_TRUE(store.SetString("user.dat", "before"));
    {
        OtherProgram other(file);
        // IMMEDIATE takes the write lock at once, without waiting for a first write, so the
        // store's next write is sure to meet it.
        other.Exec("BEGIN IMMEDIATE");
        EXPECT_FALSE(store.SetString("user.dat", "during"));
        // SQLite's own text for a busy database is "database is locked".
        EXPECT_NE(store.LastError().find("locked"), std::string::npos) << store.LastError();
        // In write-ahead mode a reader sees the last committed state, whoever holds the write
        // lock.
        EXPECT_EQ(store.GetString("user.dat"), "before") << "reads go on under the other's lock";
        other.Exec("COMMIT");
    }
    // The same store object must recover by itself once the lock is gone, with no reopening.
    EXPECT_TRUE(store.SetString("user.dat", "after"));
    EXPECT_EQ(store.GetString("user.dat"), "after");
}
