#pragma once
// One process's game: the world, the backends of every platform kind, the boot scenes and the
// frame step. The window and headless runners drive it.

#include "app/LaunchOptions.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sq
{
class World;
class AudioDevice;
class SettingsStore;
class HttpClient;
class InputState;
class InputScript;
class HostBridge;
class Rumble;
class AnalyticsSink;
class DataDirLock;
} // namespace sq

class GameSession
{
public:
    explicit GameSession(const LaunchOptions& options);
    ~GameSession();

    // Sets up backends and requests the boot scenes; false with a message when it cannot start.
    bool Start(bool headless, std::string& error);
    // One frame of `seconds` real time; input must already hold this frame's events.
    void Frame(float seconds);
    // The quit notice: every component hears it, the store is flushed.
    void Quit();
    void Pause(bool paused);
    // For the process's last session, after Quit: the world's objects are left to the process's
    // exit instead of being torn down one by one (every record was written at the quit notice;
    // the store, the analytics and the backends still close as usual). Builds under a sanitizer
    // tear it down anyway, so that it still checks the teardown.
    void LeaveWorldToExit();

    sq::World& World() { return *m_world; }
    sq::InputState& Input() { return *m_input; }
    sq::InputScript* Script() { return m_script.get(); }
    long FrameCount() const;

    // The file the settings store lives in, under a data directory.
    static std::string StoreFile(const std::string& dataDir);
    // Takes the data directory for this process: false with `error` naming the game that holds
    // it. A directory where no lock can be made (read-only) is not refused.
    static bool LockDataDir(const std::filesystem::path& dir, sq::DataDirLock& lock, std::string& error);
    // The stored records whose latest change has not reached the store (after Quit: lost).
    std::vector<std::string> UnsavedRecords() const;

private:
    LaunchOptions m_options;
    std::unique_ptr<sq::DataDirLock> m_lock;
    std::unique_ptr<sq::World> m_world;
    std::unique_ptr<sq::AudioDevice> m_audio;
    std::unique_ptr<sq::SettingsStore> m_store;
    std::unique_ptr<sq::HttpClient> m_http;
    std::unique_ptr<sq::Rumble> m_rumble;
    std::unique_ptr<sq::HostBridge> m_host;
    std::unique_ptr<sq::AnalyticsSink> m_analytics;
    std::unique_ptr<sq::InputState> m_input;
    std::unique_ptr<sq::InputScript> m_script;
    std::string m_storeNotice; // shown once the first scene is up
    bool m_started = false;
    bool m_quit = false;
    bool m_leaveWorld = false;
};
