// The sandbox: every element kind on its short road plays to a result without an error, its own
// element in the way of the runner; a screen stands alone over the waiting level; a wrong name is
// refused with the names there are; and trying things leaves the player's data folder alone.

#include "tests/support/RunGame.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::set<std::string> HitElements(const std::vector<nlohmann::json>& events)
{
    std::set<std::string> hit;
    for (const auto& e : events)
        if (e["kind"] == "hit") hit.insert(e["element"].get<std::string>());
    return hit;
}

// The player's own data folder, as the game finds it without --data-dir.
std::string WithHome(const ScratchDir& home)
{
    return "env HOME=" + home.Path().string() + " XDG_DATA_HOME=" + (home / "data").string();
}

struct Kind
{
    const char* name;     // what --element takes
    const char* type;     // the element type the runner meets
    bool onTheCentreLine; // the runner that keeps the centre line touches it
};
const Kind KINDS[] = {
    {"BlobPickup", "BlobElement", true},
    {"BlockObstacle", "BlockObstacle", false},
    {"BonusBalloon", "BonusCoinElement", true},
    {"BoxObstacle", "BoxObstacle", true},
    {"BreakObstacle", "BreakObstacle", true},
    {"CubeObstacle", "CubeObstacle", true},
    {"Gate", "GateElement", true},
    {"Gem", "CoinElement", true},
    {"Key", "KeyElement", true},
    {"Kicker", "Kicker", true},
    {"MaterialObstacle", "MaterialObstacle", true},
    {"MegaKicker", "MegaKicker", true},
    {"PatrolObstacle", "PatrolObstacle", false},
    {"SimpleObstacle", "SimpleObstacle", true},
    {"SpeedUp", "SpeedUp", true},
    {"SpinObstacle", "SpinObstacle", true},
    {"Springs", "Springs", true},
    {"CoinElement", "CoinElement", true}, // by its type as well as by its template's name
};
} // namespace

TEST(Sandbox, EveryElementKindPlaysItsShortRoadToAResultWithoutAnError)
{
    ScratchDir home;
    for (const Kind& k : KINDS)
    {
        SCOPED_TRACE(k.name);
        ScratchDir dir;
        const fs::path trace = dir / "t.jsonl";
        RunResult r = RunSquishlane(std::string("sandbox --headless --element ") + k.name + " --trace " +
                                        trace.string(),
                                    WithHome(home));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto summary = nlohmann::json::parse(r.out);
        EXPECT_TRUE(summary["outcome"] == "win" || summary["outcome"] == "lose") << r.out;
        const auto events = ReadTrace(trace);
        for (const auto& e : events)
        {
            EXPECT_FALSE(e["kind"] == "log" && e["level"] == "error") << e.dump();
        }
        if (k.onTheCentreLine)
        {
            EXPECT_EQ(HitElements(events).count(k.type), 1u) << r.out;
        }
    }
    // The player's progress was never touched: no data folder was made.
    EXPECT_FALSE(fs::exists(home / "data")) << "the sandbox wrote into the player's data folder";
    EXPECT_FALSE(fs::exists(home / ".local")) << "the sandbox wrote into the player's data folder";
}

TEST(Sandbox, AScreenStandsAloneOverTheWaitingLevel)
{
    ScratchDir dir;
    const fs::path trace = dir / "t.jsonl";
    RunResult r = RunSquishlane("sandbox --headless --screen Result --frames 30 --trace " + trace.string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> loads;
    std::string state;
    for (const auto& e : ReadTrace(trace))
    {
        if (e["kind"] == "scene")
            loads.push_back(e["op"].get<std::string>() + " " + e["name"].get<std::string>());
        if (e["kind"] == "state") state = e["to"];
        EXPECT_NE(e["kind"], "click") << "nobody presses the screen's buttons";
    }
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back(), "add Result");
    EXPECT_NE(std::find(loads.begin(), loads.end(), "unload Home"), loads.end());
    EXPECT_EQ(state, "Init") << "the level waits at its start";
}

TEST(Sandbox, AnUnknownKindOrScreenIsRefusedWithTheNamesThereAre)
{
    const struct
    {
        const char* args;
        const char* names; // part of the list the refusal gives
    } cases[] = {
        {"--element Nothing", "kinds: BlobPickup, BlockObstacle"},
        {"--element Level", "Springs (or the type of one)"}, // a component, but no element
        {"--screen Nothing", "screens: ChestRoom, Home, Result"},
        {"--screen Gameplay",
         "screens: ChestRoom, Home, Result"}, // the scene under the screens, not one of them
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args);
        RunResult r = RunSquishlane(std::string("sandbox --headless ") + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    }
    EXPECT_EQ(RunSquishlane("sandbox --headless").status, 2);
    EXPECT_EQ(RunSquishlane("sandbox --element Gate --screen Home").status, 2);
}

// ctest-labels: gl
TEST(Sandbox, ShotsOfAnElementAndOfAScreenInAWindowOfTheirSize)
{
    for (const char* what : {"--element Gate", "--screen Home"})
    {
        SCOPED_TRACE(what);
        ScratchDir dir;
        const fs::path png = dir / "shot.png";
        RunResult r = RunSquishlane(std::string("sandbox ") + what + " --size 320x180 --shot " + png.string(),
                                    "env -u DISPLAY SDL_VIDEODRIVER=offscreen LP_NUM_THREADS=2");
        ASSERT_EQ(r.status, 0) << r.err;
        std::ifstream in(png, std::ios::binary);
        std::string header(24, '\0');
        in.read(header.data(), 24);
        ASSERT_EQ(header.substr(1, 3), "PNG");
        auto be32 = [&](size_t at)
        {
            return (static_cast<unsigned char>(header[at]) << 24) |
                   (static_cast<unsigned char>(header[at + 1]) << 16) |
                   (static_cast<unsigned char>(header[at + 2]) << 8) |
                   static_cast<unsigned char>(header[at + 3]);
        };
        EXPECT_EQ(be32(16), 320u);
        EXPECT_EQ(be32(20), 180u);
    }
}
