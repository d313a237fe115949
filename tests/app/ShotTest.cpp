// `squishlane shot`: a picture of a running level, rendered with no display.
// ctest-labels-file: gl (every test here renders offscreen, in this process or the one it starts)

#include "tests/support/LayoutRules.h"
#include "tests/support/ScratchDir.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <stb_image.h>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{
// What one run of the program leaves behind, read back from its files. `rgba` holds four bytes per
// pixel, row by row from the top, and stays empty when no picture could be decoded, so check
// `status` or the size before indexing it.
struct Shot
{
    // -1 lies outside the 0 to 255 that an exit code can take, so it marks a run that did not end
    // by exiting.
    int status = -1;
    std::string err;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// Runs the program through the shell and collects its exit code, its error text and the decoded
// picture. `args` is pasted in unquoted after `--out`, so it splits at spaces and may hold several
// options. `environment` is a NAME=value pair set by `env` for this run alone.
Shot TakeShot(const std::string& args, const std::string& environment = "")
{
    ScratchDir scratch;
    const fs::path& dir = scratch.Path();
    fs::path png = dir / "shot.png", err = dir / "err.txt";
    // No display at all: the shot must find its own offscreen context.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + environment + " " +
                      std::string(SQ_SQUISHLANE_EXE) + " shot --data-dir " + (dir / "data").string() +
                      " --out " + png.string() + " " + args + " >/dev/null 2>" + err.string();
    Shot s;
    int raw = std::system(cmd.c_str());
    // `std::system` returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512, so it has to be unpacked before a test can compare it.
    s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(err);
    s.err.assign(std::istreambuf_iterator<char>(e), {});
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which keeps the index
    // arithmetic in the tests fixed. A missing or unreadable file gives null and leaves `rgba`
    // empty.
    if (unsigned char* data = stbi_load(png.string().c_str(), &s.width, &s.height, &channels, 4))
    {
        // The cast comes first so that the whole product is worked out as size_t. A 320x180
        // picture gives 230400 bytes.
        s.rgba.assign(data, data + static_cast<size_t>(s.width) * s.height * 4);
        stbi_image_free(data);
    }
    return s;
}

// Mean colour of a block of the picture.
std::array<double, 3> Mean(const Shot& s, int x0, int y0, int x1, int y1)
{
    std::array<double, 3> sum{};
    // `x1` and `y1` are exclusive. The block must lie inside the picture and hold at least one
    // pixel: nothing here checks the bounds, and an empty block would divide by zero. The block
    // 150,150 to 170,178 averages 20 * 28 = 560 pixels.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += s.rgba[(static_cast<size_t>(y) * s.width + x) * 4 + c];
    double n = static_cast<double>(x1 - x0) * (y1 - y0);
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}
} // namespace

TEST(Shot, RendersARunningLevelWithNoDisplay)
{
    Shot s = TakeShot("--level 1 --size 320x180");
    ASSERT_EQ(s.status, 0) << s.err;
    ASSERT_EQ(s.width, 320);
    ASSERT_EQ(s.height, 180);
    std::set<uint32_t> colours;
    // Packs red, green and blue into one number per pixel and leaves alpha out, so (255, 128, 0)
    // becomes 255 + 128 * 256 = 33023. The set then counts distinct colours.
    for (size_t i = 0; i < s.rgba.size(); i += 4)
        colours.insert(s.rgba[i] | s.rgba[i + 1] << 8 | s.rgba[i + 2] << 16);
    EXPECT_GT(colours.size(), 200u) << "a lit, fogged scene has many shades, not a flat fill";
    // Starts at 3 and steps by 4 to visit the alpha bytes alone.
    for (size_t i = 3; i < s.rgba.size(); i += 4)
        ASSERT_EQ(s.rgba[i], 255) << "the picture is opaque";
    // The road runs up the middle below the horizon; the scenery and sky frame it.
    auto road = Mean(s, 150, 150, 170, 178);
    auto corner = Mean(s, 0, 0, 20, 20);
    // Adding the absolute differences per channel keeps a brighter red from cancelling a darker
    // blue. The sum runs from 0 to 765.
    double diff =
        std::abs(road[0] - corner[0]) + std::abs(road[1] - corner[1]) + std::abs(road[2] - corner[2]);
    EXPECT_GT(diff, 60.0) << "the road in front of the blob does not stand out from the sky";
}

TEST(Shot, AnOpenGlEsContextDrawsTheSamePicture)
{
    // The phone build's context and shader dialect, tried on the desktop driver.
    Shot desktop = TakeShot("--level 3 --frame 120 --size 320x180", "SQUISHLANE_GL=desktop");
    // Same level, frame and size as the desktop shot, so the context is the one thing that
    // differs.
    Shot es = TakeShot("--level 3 --frame 120 --size 320x180", "SQUISHLANE_GL=es");
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    ASSERT_EQ(es.status, 0) << es.err;
    // The loop below indexes both pictures with one counter, so a size mismatch has to stop the
    // test here.
    ASSERT_EQ(es.rgba.size(), desktop.rgba.size());
    size_t differ = 0;
    // A channel may be off by up to 2 before it counts. Of the 230400 channels, fewer than 2304
    // may exceed that.
    for (size_t i = 0; i < es.rgba.size(); ++i)
        if (std::abs(int(es.rgba[i]) - int(desktop.rgba[i])) > 2) ++differ;
    EXPECT_LT(differ, es.rgba.size() / 100) << "more than 1 % of the channels differ between GL and GL ES";
}

TEST(Shot, BadArgumentsExitWithStatusTwo)
{
    // The command already holds a complete `--out`; this second one ends the line with no value
    // after it.
    Shot missingOut = TakeShot("--level 1 --out");
    EXPECT_EQ(missingOut.status, 2) << missingOut.err;
    // One number without a height is not a size. The run must also leave no picture behind, which
    // the empty `rgba` shows.
    Shot badSize = TakeShot("--size 12");
    EXPECT_EQ(badSize.status, 2) << badSize.err;
    EXPECT_TRUE(badSize.rgba.empty());
}

// ctest-labels: gl
TEST(Shot, TheDebugOverlayIsDrawnOverThePicture)
{
    // No `--size` is given, so the block coordinates below count on a default picture of 1280x720.
    // Both runs share level, frame and `--msaa 0`; `--debug` is the one difference.
    Shot plain = TakeShot("--level 2 --frame 30 --msaa 0");
    Shot debug = TakeShot("--level 2 --frame 30 --msaa 0 --debug");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(debug.status, 0) << debug.err;
    ASSERT_EQ(plain.rgba.size(), debug.rgba.size());
    // The "Next" button's corner: an opaque dark blue panel where the road was.
    auto a = Mean(plain, 1280 - 140, 720 - 60, 1280 - 120, 720 - 50);
    auto b = Mean(debug, 1280 - 140, 720 - 60, 1280 - 120, 720 - 50);
    EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 40.0);
    // The difference alone would pass for a panel of another colour. Low red, with blue at least
    // 30 above it, pins the dark blue.
    EXPECT_LT(b[0], 80.0);
    EXPECT_GT(b[2], b[0] + 30.0);
}

// ctest-labels: gl
TEST(Shot, AutoScreenshotsOfThreeLevelsGiveThreePicturesAndASheet)
{
    ScratchDir scratch;
    fs::path out = scratch / "walk";
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                      std::string(SQ_SQUISHLANE_EXE) + " play --data-dir " + (scratch / "data").string() +
                      " --size 640x360 --auto-screenshots " + out.string() + " --levels 4-6 >/dev/null 2>" +
                      (scratch / "err.txt").string();
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // A set makes the check independent of directory order, and comparing it whole also fails on
    // an extra file.
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(out))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"level_004.png", "level_005.png", "level_006.png", "sheet.png"}));
    int w = 0, h = 0, c = 0;
    // Reads the dimensions without decoding the pixels.
    ASSERT_TRUE(stbi_info((out / "level_005.png").c_str(), &w, &h, &c));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    ASSERT_TRUE(stbi_info((out / "sheet.png").c_str(), &w, &h, &c));
    // Wide enough for three pictures of 300 pixels side by side, and wider than it is high.
    EXPECT_GT(w, 3 * 300);
    EXPECT_LT(h, w);
    // A tool run: the walk's level changes never reach the player's store.
    EXPECT_FALSE(fs::exists(scratch / "data" / "settings.db"));
}

namespace
{
// The result of opening a named screen: the widget dump matters here, so of the picture only its
// presence is kept.
struct ScreenShot
{
    int status = -1;
    std::string err;
    sq::OrderedJson dump;
    bool png = false;
};

ScreenShot TakeScreenShot(const std::string& args)
{
    ScratchDir scratch;
    const fs::path& dir = scratch.Path();
    fs::path png = dir / "shot.png", json = dir / "ui.json", err = dir / "err.txt";
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                      std::string(SQ_SQUISHLANE_EXE) + " shot --data-dir " + (dir / "data").string() +
                      " --out " + png.string() + " --ui-json " + json.string() + " " + args +
                      " >/dev/null 2>" + err.string();
    ScreenShot s;
    int raw = std::system(cmd.c_str());
    s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(err);
    s.err.assign(std::istreambuf_iterator<char>(e), {});
    // `file_size` throws for a missing file, so `exists` has to be asked first. An empty file does
    // not count as a picture.
    s.png = fs::exists(png) && fs::file_size(png) > 0;
    std::ifstream j(json);
    // Parsing runs with exceptions off. Broken JSON gives a discarded value and a missing file
    // leaves null, and both fail the caller's `is_object` check.
    if (j) s.dump = sq::OrderedJson::parse(j, nullptr, false);
    return s;
}
} // namespace

TEST(Shot, ScreensOpenAsInTheGameAndKeepTheLayoutRuleAtBothShapes)
{
    struct Case
    {
        const char* screen;
        const char* control; // what the player must be able to press on it
    };
    const Case cases[] = {{"Home", "Home/StartButton"},
                          {"Result", "Result/gemButton"},
                          {"RewardSkin", "RewardSkin/SkipButton"},
                          {"ChestRoom", "ChestRoom/Column/Chests/Chest5"}};
    for (const Case& c : cases)
        for (const char* size : {"1280x720", "720x1280"})
        {
            ScreenShot s = TakeScreenShot(std::string("--screen ") + c.screen + " --size " + size);
            ASSERT_EQ(s.status, 0) << c.screen << " " << size << ": " << s.err;
            EXPECT_TRUE(s.png);
            // Stops here on a bad dump, since the lines below index into it.
            ASSERT_TRUE(s.dump.is_object()) << c.screen << " " << size;
            std::string want = size;
            EXPECT_EQ(std::to_string(s.dump["size"][0].get<int>()) + "x" +
                          std::to_string(s.dump["size"][1].get<int>()),
                      want);
            // Stays false both when the path is absent and when the widget is there but is not an
            // interactable button.
            bool found = false;
            for (const auto& w : s.dump["widgets"])
                if (w["path"] == c.control) found = w["interactable"] == true && w["type"] == "button";
            EXPECT_TRUE(found) << c.control << " is not shown and usable at " << size;
            // The show animations have ended: nothing is still popping in at zero size.
            EXPECT_TRUE(sq::test::LayoutProblems(s.dump).empty())
                << c.screen << " " << size << "\n"
                << sq::test::JoinProblems(sq::test::LayoutProblems(s.dump));
        }
}

TEST(Shot, AScreenNameItDoesNotKnowIsABadArgument)
{
    ScreenShot s = TakeScreenShot("--screen Lobby");
    EXPECT_EQ(s.status, 2) << s.err;
    EXPECT_NE(s.err.find("--screen"), std::string::npos) << s.err;
    EXPECT_FALSE(s.png);
    // `--frame` is refused along with `--screen`, even when the screen name is known.
    EXPECT_EQ(TakeScreenShot("--screen Home --frame 10").status, 2);
}
