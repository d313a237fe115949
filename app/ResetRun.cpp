/*
 * Clears the user's records from the chosen or default data directory and lists what went. Without
 * a store file it only removes record files; otherwise it locks the directory, opens the store,
 * lets Profile clear it and saves before printing. Finding nothing to remove still counts as
 * success.
 */
#include "app/GameSession.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/app/DataDirLock.h"
#include "platform/core/LogText.h"
#include "platform/store/SqliteSettingsStore.h"
#include "profile/Profile.h"

#include <filesystem>
#include <iostream>

int RunReset(const LaunchOptions& options)
{
    std::filesystem::path dir =
        options.dataDir.empty() ? sq::Application::DefaultDataDir() : std::filesystem::path(options.dataDir);
    std::string file = GameSession::StoreFile(dir.string());
    if (!std::filesystem::exists(file))
    {
        // Records kept as files in the data directory go even when there is no store.
        std::vector<std::filesystem::path> files = Profile::RemoveRecordFiles(dir);
        for (const auto& f : files)
            std::cout << "removed file " << f.string() << "\n";
        if (files.empty()) std::cout << "nothing to remove: " << file << " does not exist\n";
        return 0;
    }
    // Declared at function level so that it is held until return, across opening, clearing and
    // saving the store. If it cannot be had, nothing has been touched yet.
    sq::DataDirLock lock;
    if (std::string busy; !GameSession::LockDataDir(dir, lock, busy))
    {
        std::cerr << "squishlane: " << sq::LogText::Clean(busy) << "; nothing removed\n";
        return 1;
    }
    sq::SqliteSettingsStore store(file);
    Profile::ClearReport report = Profile::ClearUserData(store, dir);
    store.Save();
    for (const auto& f : report.files)
        std::cout << "removed file " << f.string() << "\n";
    for (const auto& k : report.keys)
        std::cout << "removed " << k << " from " << file << "\n";
    if (report.files.empty() && report.keys.empty()) std::cout << "nothing to remove in " << file << "\n";
    return 0;
}
