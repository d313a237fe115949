#pragma once
// The settings store in one SQLite file, in WAL mode with synchronous=NORMAL: every write is its
// own committed transaction and survives a crash of the process. A file that is not a usable
// settings database is renamed "<file>.corrupt-<n>" (never deleted), what can still be read from
// it is copied over, and the store starts again; so is a database whose layout is not ours (a key
// that is not text, triggers). If the file cannot be written (read-only, a read-only folder, a
// full disk), what it holds is read into memory, values are kept there for this run and an error
// is logged. Writes wait only a moment for another program's write lock, so a frame never stalls.

#include "platform/store/SettingsStore.h"

#include <filesystem>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace sq
{
class SqliteSettingsStore : public SettingsStore
{
public:
    // Creates the file's directory when missing.
    explicit SqliteSettingsStore(std::filesystem::path file);
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    const std::filesystem::path& File() const { return m_file; }
    // False when the file could not be opened for writing and values will be lost at exit.
    bool Durable() const { return m_durable; }
    // Why the store is not durable; empty when it is.
    const std::string& Problem() const { return m_problem; }
    // Where an unusable file was moved at open; empty when none was.
    const std::filesystem::path& MovedAside() const { return m_movedAside; }

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    // Checkpoints the log into the database file, which also makes it safe against power loss.
    bool Save() override;
    std::string LastError() const override { return m_lastError; }

protected:
    std::optional<SettingValue> Read(std::string_view key) const override;
    bool Write(std::string_view key, const SettingView& value) override;

private:
    struct StatementDeleter
    {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    enum class OpenResult
    {
        Ok,
        Unusable, // not a database, corrupt, or somebody else's tables: safe to move aside
        Failed    // cannot open (permissions, locked, read-only): leave the file alone
    };

    OpenResult Open(const std::string& target, std::string& error);
    void Close();
    std::filesystem::path MoveAside(std::string& error) const;
    // Copies every row of `from` into this store; the count, or -1 when it could not be read.
    int Salvage(const std::filesystem::path& from, bool immutable);
    bool RunStatement(sqlite3_stmt* statement, std::string_view what, std::string_view key) const;
    void Warn(std::string_view what, std::string_view key) const;

    std::filesystem::path m_file;
    std::filesystem::path m_movedAside;
    std::string m_problem;
    std::string m_lastError;
    bool m_durable = true;
    bool m_foreignLayout = false; // the file moved aside was another program's database
    sqlite3* m_db = nullptr;
    Statement m_read;
    Statement m_write;
    Statement m_delete;
    Statement m_deleteAll;
};
} // namespace sq
