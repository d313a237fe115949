#pragma once
// The settings store in one SQLite file, in WAL mode with synchronous=NORMAL: every write is its
// own committed transaction and survives a crash of the process. A file that is not a usable
// settings database is renamed "<file>.corrupt-<n>" (never deleted), what can still be read from
// it is copied over, and the store starts again. If the file cannot be opened at all, values are
// kept in memory for this run and an error is logged.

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
    // False when the file could not be opened and values will be lost at exit.
    bool Durable() const { return m_durable; }
    // Where an unusable file was moved at open; empty when none was.
    const std::filesystem::path& MovedAside() const { return m_movedAside; }

    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    // Checkpoints the log into the database file, which also makes it safe against power loss.
    bool Save() override;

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
    int Salvage(const std::filesystem::path& from);
    bool RunStatement(sqlite3_stmt* statement, std::string_view what, std::string_view key) const;
    void Warn(std::string_view what, std::string_view key) const;

    std::filesystem::path m_file;
    std::filesystem::path m_movedAside;
    bool m_durable = true;
    sqlite3* m_db = nullptr;
    Statement m_read;
    Statement m_write;
    Statement m_delete;
    Statement m_deleteAll;
};
} // namespace sq
