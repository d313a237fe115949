#include "app/GameSession.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/app/DataDirLock.h"
#include "platform/core/LogText.h"
#include "platform/core/SafeFile.h"
#include "platform/store/SqliteSettingsStore.h"
#include "profile/Profile.h"
#include "profile/RecordBackup.h"
#include "profile/ShopManager.h"
#include "profile/ShopSave.h"
#include "profile/UserData.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
int Restore(const LaunchOptions& options)
{
    fs::path dir = options.dataDir.empty() ? sq::Application::DefaultDataDir() : fs::path(options.dataDir);
    std::error_code ec;
    fs::path copy = options.restoreFile;
    // A relative name is looked up in the data directory too ("backups/user.dat-...json").
    if (!fs::exists(fs::symlink_status(copy, ec)) && fs::exists(fs::symlink_status(dir / copy, ec)))
        copy = dir / copy;
    const std::string key = RecordBackup::KeyOf(copy);
    const std::string shown = sq::LogText::Clean(copy.string(), sq::LogText::MAX_QUOTE_BYTES);
    if (key.empty())
    {
        std::cerr << "squishlane: " << shown << " is not a kept copy of \"" << Profile::SAVE_NAME
                  << "\" or \"" << ShopManager::SAVE_NAME
                  << "\" (expected a name like user.dat-20250314-093012.json)\n";
        return 2;
    }
    // The game's own cap and checks: a folder, a pipe, a device or a link loop is refused at once.
    std::string why;
    const std::optional<std::string> read = sq::SafeFile::Read(copy, sq::SafeFile::MAX_RESOURCE_BYTES, why);
    if (!read)
    {
        std::cerr << "squishlane: cannot read " << shown << ": " << why << "\n";
        return 1;
    }
    const std::string& text = *read;
    // Said before the write, so a player knows how much of it the game will take.
    std::vector<std::string> problems;
    std::string error;
    const bool readable = key == Profile::SAVE_NAME ? bool(UserData::Read(text, &problems, &error))
                                                    : bool(ShopSave::Read(text, &problems, &error));
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec))
    {
        std::cerr << "squishlane: the data directory "
                  << sq::LogText::Clean(dir.string(), sq::LogText::MAX_QUOTE_BYTES)
                  << " is not a folder that can be made or used; nothing restored\n";
        return 1;
    }
    sq::DataDirLock lock;
    if (std::string busy; !GameSession::LockDataDir(dir, lock, busy))
    {
        std::cerr << "squishlane: " << sq::LogText::Clean(busy) << "; nothing restored\n";
        return 1;
    }
    sq::SqliteSettingsStore store(GameSession::StoreFile(dir.string()));
    // The text being replaced is kept too, so a restore can itself be undone.
    if (store.HasKey(key))
    {
        const std::string current = store.GetString(key);
        if (current != text)
        {
            const std::string kept = RecordBackup::Keep(&store, dir, key, current);
            if (kept.empty())
            {
                std::cerr << "squishlane: could not keep the current \"" << key << "\"; nothing restored\n";
                return 1;
            }
            std::cout << "kept the current " << key << " in " << sq::LogText::Clean(kept) << "\n";
        }
    }
    if (!store.SetString(key, text) || !store.Save())
    {
        std::cerr << "squishlane: could not write \"" << key << "\" to the store\n";
        return 1;
    }
    std::cout << "restored " << key << " from " << shown << "\n";
    if (!readable)
        std::cout << "note: the game cannot read it ("
                  << sq::LogText::Clean(error, sq::LogText::MAX_QUOTE_BYTES)
                  << ") and will keep it aside again at the next start\n";
    else if (!problems.empty())
        std::cout
            << "note: some fields are damaged; the game keeps the rest and sets those to their defaults\n";
    return 0;
}
} // namespace

int RunRestore(const LaunchOptions& options)
{
    // Whatever the file or the folder is, restore ends with a line and a status, never an abort.
    try
    {
        return Restore(options);
    }
    catch (const std::exception& e)
    {
        std::cerr << "squishlane: restore stopped: " << sq::LogText::Clean(e.what()) << "\n";
    }
    return 1;
}
