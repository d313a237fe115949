#pragma once
// Runs the built executable as a player or a tool would and collects what it printed.

#include "tests/support/ScratchDir.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <vector>

struct RunResult
{
    int status;      // the exit status, -1 when the process did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// `env` is put before the command (for example "env -u DISPLAY SDL_VIDEODRIVER=offscreen").
inline RunResult RunSquishlane(const std::string& args, const std::string& env = "")
{
    ScratchDir scratch;
    const std::filesystem::path errFile = scratch / "stderr.txt";
    const std::string cmd = (env.empty() ? "" : env + " ") + std::string(SQ_SQUISHLANE_EXE) + " " + args +
                            " 2>" + errFile.string();
    RunResult r{};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return RunResult{-1, "", "popen failed: " + cmd};
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.out.append(buf.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(errFile);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}

// The events of a trace file (`--trace`), one JSON object a line.
inline std::vector<nlohmann::json> ReadTrace(const std::filesystem::path& file)
{
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        events.push_back(nlohmann::json::parse(line));
    return events;
}
