// Every input a fuzz run ever crashed on (fuzz/regressions/TARGET/) and the seed corpora, replayed
// through the fuzz targets in the ordinary build. A target aborts when what it checks breaks, so a
// failing input fails its test here.

#include "fuzz/FuzzTargets.h"
#include "platform/core/Log.h"
#include "tests/support/JsonCorpus.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::vector<std::pair<std::string, std::string>> FilesIn(const fs::path& dir, bool recursive = false)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    auto add = [&files](const fs::directory_entry& entry)
    {
        if (!entry.is_regular_file()) return;
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    };
    if (recursive)
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            add(*it);
    else
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            add(*it);
    return files;
}

void Replay(const fuzz::NamedTarget& target, const std::vector<std::pair<std::string, std::string>>& inputs)
{
    // Quiet, as in a fuzz run; the advert facade the host answer target builds switches the log
    // off too, so it is switched back on afterwards.
    sq::Log::SetEnabled(false);
    for (const auto& [name, bytes] : inputs)
    {
        SCOPED_TRACE(name);
        target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    sq::Log::SetEnabled(true);
}

class FuzzRegression : public ::testing::TestWithParam<fuzz::NamedTarget>
{
};
} // namespace

TEST_P(FuzzRegression, CommittedCrashInputsAndSeedsPass)
{
    const fuzz::NamedTarget& target = GetParam();
    Replay(target, FilesIn(fs::path(SQ_FUZZ_DIR) / "regressions" / target.name));
    if (std::string(target.name) == "level_play")
    {
        // Playing is slow beside reading: a few catalogue levels stand for the rest.
        std::vector<std::pair<std::string, std::string>> levels;
        for (const char* n : {"Level1.json", "Level2.json", "Level30.json"})
            for (auto& file : FilesIn(fs::path(SQ_ASSETS_DIR) / "Levels"))
                if (fs::path(file.first).filename() == n) levels.push_back(std::move(file));
        ASSERT_EQ(levels.size(), 3u);
        Replay(target, levels);
    }
    else if (std::string(target.name) == "template")
    {
        std::vector<std::pair<std::string, std::string>> assets;
        for (auto& file : FilesIn(SQ_ASSETS_DIR, true))
            if (file.first.ends_with(".json")) assets.push_back(std::move(file));
        ASSERT_FALSE(assets.empty());
        Replay(target, assets);
    }
    else
    {
        std::vector<std::pair<std::string, std::string>> corpus;
        for (CorpusFile& f : JsonCorpus())
            corpus.emplace_back(f.name, std::move(f.text));
        ASSERT_EQ(corpus.size(), JSON_CORPUS_FILES);
        Replay(target, corpus);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(fuzz::TARGETS),
                         [](const auto& info) { return std::string(info.param.name); });
