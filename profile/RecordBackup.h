#pragma once
// Stored texts that could not be read in full are kept aside before anything can replace them:
// a file in the "backups" folder of the data directory, named after the record's key and the
// time ("user.dat-20250314-093012.json"), the newest few of each key kept, and beside them the
// newest copy that the game reads in full, however old; the rest are removed. Where no file can be
// written (no data directory, a read-only disk) the text goes under the store key
// "<key>.unreadable" instead. A player gets a record back with `squishlane restore FILE`.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
class SettingsStore;
}

class RecordBackup
{
public:
    static constexpr const char* FOLDER = "backups";
    static constexpr const char* FALLBACK_SUFFIX = ".unreadable";
    static constexpr size_t KEEP = 5;

    // Where the text now lies, for the warning that names it: a file path, or the store key in
    // quotes; empty when it could be kept nowhere. The same text as the newest copy is not kept twice.
    static std::string Keep(sq::SettingsStore* store, const std::filesystem::path& dataDir,
                            const std::string& key, std::string_view text);
    // The same with the application's store and data directory.
    static std::string Keep(const std::string& key, std::string_view text);

    // Keeps the text of a record that was not read in full and writes the one warning that says
    // what was lost (`problems` of a salvaged record, or the `error` that made it unreadable and
    // what happens `instead`) and where the text now lies.
    static void KeepAndWarn(const std::string& key, std::string_view text, bool salvaged,
                            const std::vector<std::string>& problems, const std::string& error,
                            const char* instead);

    // The copies of a key in the data directory, oldest first.
    static std::vector<std::filesystem::path> Copies(const std::filesystem::path& dataDir,
                                                     const std::string& key);
    // Removes what the folder no longer keeps of `copies` (a key's copies, oldest first, the newest
    // just written) and leaves the kept ones in `copies`; one log line says how many went.
    static void Rotate(const std::filesystem::path& dataDir, const std::string& key,
                       std::vector<std::filesystem::path>& copies);
    // The record key a copy belongs to ("user.dat" for "user.dat-20250314-093012.json"), empty when
    // the name is not a copy's.
    static std::string KeyOf(const std::filesystem::path& copy);
};
