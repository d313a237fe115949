// What each kind of run loads: the window, audio and HTTP libraries only when a run uses them.
// The dynamic loader says which files it opens (LD_DEBUG=files), so the test reads what really
// happened rather than what the code meant to do.
#include "tests/support/RunGame.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace
{
std::set<std::string> Loaded(const RunResult& r)
{
    static const std::regex line("file=(lib[A-Za-z0-9_+.-]+\\.so[.0-9]*) ");
    std::set<std::string> names;
    for (std::sregex_iterator it(r.err.begin(), r.err.end(), line), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

bool AnyLoaded(const std::set<std::string>& loaded, const std::string& prefix)
{
    for (const std::string& n : loaded)
        if (n.rfind(prefix, 0) == 0) return true;
    return false;
}
} // namespace

TEST(LibraryLoading, HeadlessRunsAndToolsLoadNoWindowAudioHttpOrGlLibrary)
{
    ScratchDir scratch;
    const std::string data = " --data-dir " + (scratch / "data").string();
    const std::string level = (scratch / "generated.json").string();
    const std::vector<std::string> runs = {
        "--version",
        "run --headless --level 1 --bot strong --frames 300" + data,
        "lint " + std::string(SQ_ASSETS_DIR) + "/Levels/Level1.json",
        "generate --difficulty 0.5 --seed 3 --out " + level,
        "playtest --levels 1-1 --seeds 1",
    };
    for (const std::string& args : runs)
    {
        SCOPED_TRACE(args);
        RunResult r = RunSquishlane(args, "LD_DEBUG=files");
        EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        std::set<std::string> loaded = Loaded(r);
        EXPECT_FALSE(loaded.empty()) << "the loader said nothing: the check would pass whatever happened";
        for (const char* library :
             {"libSDL2", "libcurl", "libepoxy", "libGL", "libEGL", "libX11", "libasound", "libpulse"})
            EXPECT_FALSE(AnyLoaded(loaded, library)) << library << " was loaded";
        // Compiled in, from their archives or headers: a shared copy would be loaded at every start.
        for (const char* library : {"libsqlite3", "libspdlog", "libfmt", "libstb"})
            EXPECT_FALSE(AnyLoaded(loaded, library)) << library << " was loaded";
    }
}

// ctest-labels: gl
TEST(LibraryLoading, InAWindowAShotLoadsTheWindowLibraryWhenItNeedsIt)
{
    ScratchDir scratch;
    RunResult r =
        RunSquishlane("shot --level 1 --frame 2 --size 160x90 --out " + (scratch / "shot.png").string() +
                          " --data-dir " + (scratch / "data").string(),
                      "env -u DISPLAY SDL_VIDEODRIVER=offscreen LD_DEBUG=files");
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    EXPECT_TRUE(AnyLoaded(Loaded(r), "libSDL2-2.0")) << "SDL came from somewhere else, or not at all";
    EXPECT_TRUE(AnyLoaded(Loaded(r), "libepoxy")) << "the OpenGL entry points came from somewhere else";
    EXPECT_FALSE(AnyLoaded(Loaded(r), "libcurl"));
}
