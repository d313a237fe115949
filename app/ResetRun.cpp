#include "app/GameSession.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/store/SqliteSettingsStore.h"

#include <filesystem>
#include <iostream>

int RunReset(const LaunchOptions& options)
{
    std::filesystem::path dir = options.dataDir.empty() ? sq::Application::DefaultDataDir() : std::filesystem::path(options.dataDir);
    std::string file = GameSession::StoreFile(dir.string());
    if (!std::filesystem::exists(file))
    {
        std::cout << "nothing to remove: " << file << " does not exist\n";
        return 0;
    }
    sq::SqliteSettingsStore store(file);
    bool any = false;
    for (const char* key : {"user.dat", "shop_save"})
        if (store.HasKey(key))
        {
            store.DeleteKey(key);
            std::cout << "removed " << key << " from " << file << "\n";
            any = true;
        }
    store.Save();
    if (!any)
        std::cout << "nothing to remove in " << file << "\n";
    return 0;
}
