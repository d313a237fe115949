/*
 * Runs the built sfxsynth tool through the shell and judges it by its exit status and the files it
 * writes. One test regenerates the sounds and the music into a scratch directory and compares them
 * with the committed assets, and the other feeds it bad arguments. The scratch directory has to
 * outlive the comparison, since its destructor deletes the output.
 */
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Tools are built next to the game executable.
std::string SfxSynthExe()
{
    return (fs::path(SQ_SQUISHLANE_EXE).parent_path() / "sfxsynth").string();
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int RunSfxSynth(const std::string& args)
{
    int status = std::system((SfxSynthExe() + " " + args + " > /dev/null 2>&1").c_str());
    // The exit code sits encoded in what system() returns. A tool killed by a signal gives -1,
    // which matches neither expected code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(SfxSynthTest, RebuildsTheCommittedClipsAndLoopsByteForByte)
{
    ScratchDir scratch;
    fs::path out = scratch / "out";
    fs::path musicOut = scratch / "music";
    ASSERT_EQ(RunSfxSynth("--out " + out.string() + " --music-out " + musicOut.string()), 0);

    for (const auto& [written, folder] : {std::pair{out, "Sounds"}, std::pair{musicOut, "Music"}})
    {
        SCOPED_TRACE(folder);
        fs::path committed = fs::path(SQ_ASSETS_DIR) / folder;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(written))
        {
            std::string name = entry.path().filename().string();
            names.insert(name);
            SCOPED_TRACE(name);
            EXPECT_EQ(ReadAll(entry.path()), ReadAll(committed / name))
                << "rerun sfxsynth and commit the files";
        }
        std::set<std::string> expected;
        for (const auto& entry : fs::directory_iterator(committed))
            expected.insert(entry.path().filename().string());
        // The loop above sees just the files that were written. Comparing the names also catches a
        // committed file the tool no longer makes.
        EXPECT_EQ(names, expected);
    }
}

TEST(SfxSynthTest, BadArgumentsExitWithTwo)
{
    ScratchDir out;
    EXPECT_EQ(RunSfxSynth("--only no-such-key --out " + out.Path().string()), 2);
    EXPECT_EQ(RunSfxSynth("--no-such-flag"), 2);
}
