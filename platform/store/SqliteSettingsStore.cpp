#include "platform/store/SqliteSettingsStore.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <sqlite3.h>
#include <system_error>
#include <vector>

namespace sq
{
namespace
{
// The value column has no declared type, so SQLite keeps each value's storage class exactly as
// bound: text stays text, integers stay integers, reals stay reals.
constexpr const char* SCHEMA = "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) "
                               "WITHOUT ROWID";
constexpr const char* SQL_READ = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* SQL_WRITE =
    "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* SQL_DELETE = "DELETE FROM settings WHERE key = ?1";
constexpr const char* SQL_DELETE_ALL = "DELETE FROM settings";
// Another program holding the write lock must not stall a frame: a write that cannot get it in
// this time fails, and the caller tries again later.
constexpr int BUSY_TIMEOUT_MS = 10;
// Opening happens once, before the first frame: a moment's wait there costs nothing.
constexpr int OPEN_BUSY_TIMEOUT_MS = 1000;
constexpr int MAX_ASIDE_COPIES = 1000;

bool IsUnusable(int code)
{
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs a statement that yields at most one text row, e.g. a pragma, and returns that text.
int QueryText(sqlite3* db, const char* sql, std::string& text)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
    {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
        {
            const unsigned char* value = sqlite3_column_text(statement, 0);
            text = value ? reinterpret_cast<const char*>(value) : "";
            rc = SQLITE_OK;
        }
        else if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc;
}

// Somebody else's layout in our file: a key that is not text, extra columns, or triggers and
// views that would act on our writes (a delete trigger can wipe the record). Empty when it is ours.
std::string ForeignLayout(sqlite3* db)
{
    std::string problem;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view')", -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        problem = fmt::format("it has a {} \"{}\"",
                              reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    sqlite3_finalize(statement);
    if (!problem.empty()) return problem;
    // cid, name, type, notnull, default, pk
    std::vector<std::string> columns;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(settings)", -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
            columns.push_back(fmt::format("{} {}{}", name ? name : "", type ? type : "",
                                          sqlite3_column_int(statement, 5) ? " key" : ""));
        }
    sqlite3_finalize(statement);
    const std::vector<std::string> ours = {"key TEXT key", "value "};
    if (columns != ours)
    {
        std::string found;
        for (const std::string& c : columns)
            found += (found.empty() ? "" : ", ") + c;
        problem = "its settings table has the columns (" + found + ")";
    }
    return problem;
}

// A file name as an SQLite URI path: the characters a URI gives meaning to are escaped.
std::string UriPath(const std::string& path)
{
    std::string out = "file:";
    for (unsigned char c : path)
        if (c == '%' || c == '?' || c == '#' || c < 0x20)
            out += fmt::format("%{:02X}", c);
        else
            out += char(c);
    return out;
}

struct ResetOnExit
{
    sqlite3_stmt* statement;
    ~ResetOnExit() { sqlite3_reset(statement); }
};

int BindKey(sqlite3_stmt* statement, std::string_view key)
{
    // SQLITE_STATIC: the key outlives the step, and nothing is copied.
    return sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}
} // namespace

void SqliteSettingsStore::StatementDeleter::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

SqliteSettingsStore::SqliteSettingsStore(std::filesystem::path file) : m_file(std::move(file))
{
    std::error_code ec;
    if (m_file.has_parent_path()) std::filesystem::create_directories(m_file.parent_path(), ec);

    std::string error;
    OpenResult result = Open(m_file.string(), error);
    if (result == OpenResult::Unusable)
    {
        std::string moveError;
        m_movedAside = MoveAside(moveError);
        if (m_movedAside.empty())
        {
            error += "; could not move it aside: " + moveError;
            result = OpenResult::Failed;
        }
        else
        {
            // Damage is the disk's doing; a foreign layout is somebody's mistake to be told of.
            const std::string line =
                fmt::format("settings store: '{}' is not a usable settings database ({}); "
                            "moved it to '{}' and started a new one",
                            m_file.string(), error, m_movedAside.string());
            if (m_foreignLayout)
                Log::Error(line);
            else
                Log::Warning(line);
            result = Open(m_file.string(), error);
            if (result == OpenResult::Ok)
            {
                int recovered = Salvage(m_movedAside, false);
                if (recovered > 0)
                    Log::Info(fmt::format("settings store: recovered {} values from '{}'", recovered,
                                          m_movedAside.string()));
            }
        }
    }
    if (result != OpenResult::Ok)
    {
        m_durable = false;
        m_problem = error;
        std::string unused;
        Open(":memory:", unused);
        // A file that cannot be written (read-only, a read-only folder, a full disk) may still be
        // read: the player keeps the progress already made, and is told it will not be kept.
        int copied = -1;
        std::error_code ec;
        if (std::filesystem::is_regular_file(m_file, ec))
        {
            copied = Salvage(m_file, false);
            if (copied < 0) copied = Salvage(m_file, true);
        }
        if (copied >= 0)
            Log::Error(fmt::format("settings store: cannot write '{}' ({}); read {} values from it, but "
                                   "nothing will be kept after this run",
                                   m_file.string(), error, copied));
        else
            Log::Error(fmt::format("settings store: cannot open '{}' ({}); settings will not be kept after "
                                   "this run",
                                   m_file.string(), error));
    }
}

SqliteSettingsStore::~SqliteSettingsStore()
{
    Close();
}

SqliteSettingsStore::OpenResult SqliteSettingsStore::Open(const std::string& target, std::string& error)
{
    Close();
    int rc = sqlite3_open_v2(target.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code, std::string message)
    {
        error = std::move(message);
        Close();
        return IsUnusable(code) ? OpenResult::Unusable : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return fail(rc, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
    sqlite3_busy_timeout(m_db, OPEN_BUSY_TIMEOUT_MS);

    const bool inMemory = target == ":memory:";
    std::string mode;
    // The first statement reads the header: a file that is not a database fails here.
    rc = QueryText(m_db, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(m_db));
    if (!inMemory && mode != "wal")
        return fail(SQLITE_CANTOPEN, "cannot switch to WAL mode (journal mode is '" + mode + "')");
    rc = sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(m_db));

    std::string check;
    rc = QueryText(m_db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(m_db));
    if (check != "ok")
    {
        std::replace(check.begin(), check.end(), '\n', ' ');
        return fail(SQLITE_CORRUPT, "integrity check failed: " + check);
    }

    rc = sqlite3_exec(m_db, SCHEMA, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(m_db));
    if (std::string foreign = ForeignLayout(m_db); !foreign.empty())
    {
        m_foreignLayout = true;
        return fail(SQLITE_CORRUPT, "not a settings database of this game: " + foreign);
    }

    auto prepare = [&](const char* sql, Statement& out)
    {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        out.reset(statement);
        return code;
    };
    if (prepare(SQL_READ, m_read) != SQLITE_OK || prepare(SQL_WRITE, m_write) != SQLITE_OK ||
        prepare(SQL_DELETE, m_delete) != SQLITE_OK || prepare(SQL_DELETE_ALL, m_deleteAll) != SQLITE_OK)
    {
        // A "settings" table with other columns: a database of some other program.
        return fail(SQLITE_CORRUPT, std::string("unexpected table layout: ") + sqlite3_errmsg(m_db));
    }
    sqlite3_busy_timeout(m_db, BUSY_TIMEOUT_MS);
    return OpenResult::Ok;
}

void SqliteSettingsStore::Close()
{
    m_read.reset();
    m_write.reset();
    m_delete.reset();
    m_deleteAll.reset();
    if (m_db)
    {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

std::filesystem::path SqliteSettingsStore::MoveAside(std::string& error) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int n = 1; n <= MAX_ASIDE_COPIES; ++n)
    {
        fs::path target = m_file;
        target += ".corrupt-" + std::to_string(n);
        if (fs::exists(target, ec) || fs::exists(target.string() + "-wal", ec)) continue;
        fs::rename(m_file, target, ec);
        if (ec)
        {
            error = ec.message();
            return {};
        }
        // The log and index belong to the old file: keep them beside it under its new name, so that
        // the copy stays readable and the new database does not replay them.
        for (const char* suffix : {"-wal", "-shm"})
        {
            fs::path companion = m_file.string() + suffix;
            if (fs::exists(companion, ec)) fs::rename(companion, target.string() + suffix, ec);
        }
        return target;
    }
    error = "too many earlier copies";
    return {};
}

int SqliteSettingsStore::Salvage(const std::filesystem::path& from, bool immutable)
{
    sqlite3* old = nullptr;
    int recovered = -1;
    // Immutable: no locks and no log, for a file in a folder where neither can be made; what a
    // crash left in the log is not seen, but the game folds the log in at every quit.
    const std::string target = immutable ? UriPath(from.string()) + "?immutable=1" : from.string();
    if (sqlite3_open_v2(target.c_str(), &old,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (immutable ? SQLITE_OPEN_URI : 0),
                        nullptr) == SQLITE_OK)
    {
        sqlite3_busy_timeout(old, BUSY_TIMEOUT_MS);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(old, "SELECT key, value FROM settings", -1, &rows, nullptr) == SQLITE_OK)
        {
            recovered = 0;
            sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
            // Rows come in key order until the first damaged page; keep every one read before it.
            while (sqlite3_step(rows) == SQLITE_ROW)
            {
                if (sqlite3_column_type(rows, 0) != SQLITE_TEXT) continue;
                ResetOnExit reset{m_write.get()};
                sqlite3_bind_text64(m_write.get(), 1,
                                    reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                                    sqlite3_column_bytes(rows, 0), SQLITE_TRANSIENT, SQLITE_UTF8);
                sqlite3_bind_value(m_write.get(), 2, sqlite3_column_value(rows, 1));
                if (sqlite3_step(m_write.get()) == SQLITE_DONE) ++recovered;
            }
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(old);
    return recovered;
}

void SqliteSettingsStore::Warn(std::string_view what, std::string_view key) const
{
    Log::Warning(fmt::format("settings store: cannot {} '{}' in '{}': {}", what, key, m_file.string(),
                             sqlite3_errmsg(m_db)));
}

bool SqliteSettingsStore::RunStatement(sqlite3_stmt* statement, std::string_view what,
                                       std::string_view key) const
{
    ResetOnExit reset{statement};
    if (sqlite3_step(statement) == SQLITE_DONE) return true;
    Warn(what, key);
    return false;
}

std::optional<SettingValue> SqliteSettingsStore::Read(std::string_view key) const
{
    sqlite3_stmt* statement = m_read.get();
    if (!statement) return std::nullopt;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW)
    {
        if (rc != SQLITE_DONE) Warn("read", key);
        return std::nullopt;
    }
    switch (sqlite3_column_type(statement, 0))
    {
    case SQLITE_TEXT:
    case SQLITE_BLOB:
    {
        // Another program may have stored the text as a blob: its bytes are still the text.
        const void* bytes = sqlite3_column_type(statement, 0) == SQLITE_BLOB
                                ? sqlite3_column_blob(statement, 0)
                                : sqlite3_column_text(statement, 0);
        const size_t size = size_t(sqlite3_column_bytes(statement, 0));
        if (!bytes) return SettingValue(std::in_place_type<std::string>);
        return SettingValue(std::in_place_type<std::string>, static_cast<const char*>(bytes), size);
    }
    case SQLITE_INTEGER:
    {
        // Another program may have stored a wider integer; that is not one of ours.
        sqlite3_int64 value = sqlite3_column_int64(statement, 0);
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return SettingValue(std::in_place_type<int32_t>, int32_t(value));
    }
    case SQLITE_FLOAT:
    {
        double value = sqlite3_column_double(statement, 0);
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return std::nullopt;
        return SettingValue(std::in_place_type<float>, float(value));
    }
    default:
        return std::nullopt;
    }
}

bool SqliteSettingsStore::Write(std::string_view key, const SettingView& value)
{
    sqlite3_stmt* statement = m_write.get();
    if (!statement) return false;
    BindKey(statement, key);
    if (const auto* text = std::get_if<std::string_view>(&value))
        sqlite3_bind_text64(statement, 2, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
    else if (const auto* integer = std::get_if<int32_t>(&value))
        sqlite3_bind_int(statement, 2, *integer);
    else
        sqlite3_bind_double(statement, 2, double(std::get<float>(value)));
    // The caller reports a failed write (once, however often it tries again): no line here.
    ResetOnExit reset{statement};
    if (sqlite3_step(statement) == SQLITE_DONE) return true;
    m_lastError = sqlite3_errmsg(m_db);
    return false;
}

bool SqliteSettingsStore::HasKey(std::string_view key) const
{
    sqlite3_stmt* statement = m_read.get();
    if (!statement) return false;
    ResetOnExit reset{statement};
    BindKey(statement, key);
    return sqlite3_step(statement) == SQLITE_ROW;
}

void SqliteSettingsStore::DeleteKey(std::string_view key)
{
    if (!m_delete) return;
    BindKey(m_delete.get(), key);
    RunStatement(m_delete.get(), "delete", key);
}

void SqliteSettingsStore::DeleteAll()
{
    if (m_deleteAll) RunStatement(m_deleteAll.get(), "delete", "*");
}

bool SqliteSettingsStore::Save()
{
    if (!m_durable) return false;
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) Warn("save", "*");
    return rc == SQLITE_OK;
}
} // namespace sq
