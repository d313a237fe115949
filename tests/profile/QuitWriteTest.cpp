// The game executable saves the profile on every way of quitting it has without a window: the
// end of a headless run, SIGINT and SIGTERM.

#include "platform/store/SqliteSettingsStore.h"
#include "profile/UserData.h"
#include "tests/support/ScratchDir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
std::optional<UserData> StoredProfile(const std::filesystem::path& dataDir)
{
    sq::SqliteSettingsStore store(dataDir / "settings.db");
    if (!store.HasKey("user.dat")) return std::nullopt;
    return UserData::Read(store.GetString("user.dat"));
}

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit status, or -1 when the process did not end in time (it is then killed).
int WaitFor(pid_t pid, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}
} // namespace

TEST(QuitWrite, TheEndOfAHeadlessRunSavesTheProfile)
{
    ScratchDir dir;
    pid_t pid =
        Spawn({SQ_SQUISHLANE_EXE, "run", "--headless", "--frames", "20", "--data-dir", dir.Path().string()});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0);
    auto stored = StoredProfile(dir.Path());
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->firstOpen);
}

class QuitSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignal, SavesTheProfile)
{
    ScratchDir dir;
    const std::filesystem::path trace = dir / "trace.jsonl";
    // Runs one after another: a single lost run ends in about 30 ms by itself, which a signal sent
    // once the trace shows the profile loaded could miss.
    pid_t pid = Spawn({SQ_SQUISHLANE_EXE, "run", "--headless", "--frames", "100000000", "--runs", "1000",
                       "--data-dir", dir.Path().string(), "--trace", trace.string()});
    ASSERT_GT(pid, 0);
    // Signal once the profile has loaded (its first-launch warning is in the trace).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadFileBytes(trace).find("Init game data!") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, GetParam());
    // The game quits by itself and says which signal ended it.
    ASSERT_EQ(WaitFor(pid, std::chrono::seconds(30)), 128 + GetParam());
    auto stored = StoredProfile(dir.Path());
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->firstOpen);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT    ? "SIGINT"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });
