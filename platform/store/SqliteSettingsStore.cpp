#include "platform/store/SqliteSettingsStore.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <sqlite3.h>
#include <system_error>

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
constexpr int BUSY_TIMEOUT_MS = 2000;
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
            Log::Warning(fmt::format("settings store: '{}' is not a usable settings database ({}); moved it "
                                     "to '{}' and started a new one",
                                     m_file.string(), error, m_movedAside.string()));
            result = Open(m_file.string(), error);
            if (result == OpenResult::Ok)
            {
                int recovered = Salvage(m_movedAside);
                if (recovered > 0)
                    Log::Info(fmt::format("settings store: recovered {} values from '{}'", recovered,
                                          m_movedAside.string()));
            }
        }
    }
    if (result != OpenResult::Ok)
    {
        Log::Error(
            fmt::format("settings store: cannot open '{}' ({}); settings will not be kept after this run",
                        m_file.string(), error));
        m_durable = false;
        Open(":memory:", error);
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
    sqlite3_busy_timeout(m_db, BUSY_TIMEOUT_MS);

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

int SqliteSettingsStore::Salvage(const std::filesystem::path& from)
{
    sqlite3* old = nullptr;
    int recovered = 0;
    if (sqlite3_open_v2(from.string().c_str(), &old, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK)
    {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(old, "SELECT key, value FROM settings", -1, &rows, nullptr) == SQLITE_OK)
        {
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
    {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        return SettingValue(std::in_place_type<std::string>, text,
                            size_t(sqlite3_column_bytes(statement, 0)));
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
    return RunStatement(statement, "write", key);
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
