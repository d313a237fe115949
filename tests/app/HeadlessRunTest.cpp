// The executable as tools and players use it: command line, summary line, trace and data dir.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Result
{
    int status;
    std::string out;
    std::string err;
};

Result RunSquishlane(const std::string& args)
{
    fs::path errFile = fs::temp_directory_path() / ("sq_err_" + std::to_string(::getpid()));
    std::string cmd = std::string(SQ_SQUISHLANE_EXE) + " " + args + " 2>" + errFile.string();
    Result r{};
    FILE* pipe = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.out.append(buf.data(), n);
    int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(errFile);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    fs::remove(errFile);
    return r;
}

std::vector<nlohmann::json> ReadTrace(const fs::path& file)
{
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        events.push_back(nlohmann::json::parse(line));
    return events;
}

struct TempDir
{
    fs::path path = fs::temp_directory_path() / ("sq_run_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};
} // namespace

TEST(HeadlessRun, FixedFrameBudgetPrintsTheSummaryAndTrace)
{
    TempDir dir;
    fs::path trace = dir.path / "t.jsonl";
    Result r = RunSquishlane("run --headless --frames 120 --data-dir " + dir.path.string() + " --trace " + trace.string());
    ASSERT_EQ(r.status, 0) << r.err;
    auto summary = nlohmann::json::parse(r.out);
    EXPECT_EQ(summary["frames"], 120);
    EXPECT_TRUE(summary.contains("outcome"));
    auto events = ReadTrace(trace);
    ASSERT_FALSE(events.empty());
    for (const auto& e : events)
    {
        ASSERT_TRUE(e.contains("f"));
        ASSERT_TRUE(e.contains("kind"));
    }
}

TEST(HeadlessRun, BadArgumentsGiveOneLineAndStatusTwo)
{
    for (const char* args : {"run --headless --no-such-flag", "run --headless --frames abc", "run --bot nobody",
                             "run --ads maybe", "play --size 12", "frobnicate"})
    {
        Result r = RunSquishlane(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

TEST(HeadlessRun, VersionPrintsTheName)
{
    Result r = RunSquishlane("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("squishlane ", 0), 0u);
}
