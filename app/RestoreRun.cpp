#include "app/GameSession.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/app/DataDirLock.h"
#include "platform/core/LogText.h"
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

int RunRestore(const LaunchOptions& options)
{
    fs::path dir = options.dataDir.empty() ? sq::Application::DefaultDataDir() : fs::path(options.dataDir);
    fs::path copy = options.restoreFile;
    if (!fs::exists(copy) && fs::exists(dir / copy)) copy = dir / copy;
    const std::string key = RecordBackup::KeyOf(copy);
    const std::string shown = sq::LogText::Clean(copy.string(), sq::LogText::MAX_QUOTE_BYTES);
    if (key.empty())
    {
        std::cerr << "squishlane: " << shown << " is not a kept copy of \"" << Profile::SAVE_NAME
                  << "\" or \"" << ShopManager::SAVE_NAME
                  << "\" (expected a name like user.dat-20250314-093012.json)\n";
        return 2;
    }
    std::ifstream in(copy, std::ios::binary);
    if (!in || fs::file_size(copy) > 16 * 1024 * 1024)
    {
        std::cerr << "squishlane: cannot read " << shown << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Said before the write, so a player knows how much of it the game will take.
    std::vector<std::string> problems;
    std::string error;
    const bool readable = key == Profile::SAVE_NAME ? bool(UserData::Read(text, &problems, &error))
                                                    : bool(ShopSave::Read(text, &problems, &error));
    fs::create_directories(dir);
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
