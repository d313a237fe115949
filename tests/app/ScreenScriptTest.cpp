// Scripts that play the shop and the rating prompt through the executable, as a tester would.

#include "platform/store/SqliteSettingsStore.h"
#include "tests/support/RunGame.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The level comes first in the parameters although the coins come first in the text; both are
// plain int, so swapped arguments would compile without complaint.
std::string Record(int level, int coins)
{
    return R"({"vip":false,"firstOpen":false,"rateShowed":false,"coins":)" + std::to_string(coins) +
           R"(,"level":)" + std::to_string(level) +
           R"(,"currentSkin":"Default","ownedSkins":[],"skinProgress":0,"unlockSkinIndex":0,"keyAmount":0})";
}

// Must return void, because a fatal GoogleTest assertion leaves the function with a bare return.
// It leaves only this helper: the calling test goes on, with the failure recorded.
void StoreRecord(const fs::path& dataDir, int level, int coins)
{
    fs::create_directories(dataDir);
    sq::SqliteSettingsStore store((dataDir / "settings.db").string());
    ASSERT_TRUE(store.SetString("user.dat", Record(level, coins)));
    ASSERT_TRUE(store.Save());
}
} // namespace

TEST(ScreenScript, TheShopUnlockSpendsTheGemsOnOneSkinThatTheNextRunWears)
{
    ScratchDir dir;
    const fs::path data = dir / "data", script = dir / "shop.json", trace = dir / "t.jsonl";
    StoreRecord(data, 1, 1500);
    // Each click follows a wait for the same control, since the shop's buttons can be pressed only
    // once the shop is open.
    std::ofstream(script) << R"([{"f":1,"wait":"Home/ShopButton"},{"f":1,"click":"Home/ShopButton"},
        {"f":2,"wait":"Shop/unlockButton"},{"f":2,"click":"Shop/unlockButton"},
        {"f":3,"wait":"Shop/closeButton"},{"f":3,"click":"Shop/closeButton"}])";
    RunResult r = RunSquishlane("run --headless --frames 600 --script " + script.string() + " --data-dir " +
                                data.string() + " --trace " + trace.string());
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> worn, clicks;
    // No real balance is negative, so if the trace has no gems event from the shop, the check for
    // 0 below fails instead of passing by default.
    int balanceAfterUnlock = -1;
    for (const auto& e : ReadTrace(trace))
    {
        if (e["kind"] == "skin") worn.push_back(e["id"]);
        if (e["kind"] == "click") clicks.push_back(e["control"]);
        if (e["kind"] == "gems" && e["screen"] == "Shop") balanceAfterUnlock = e["balance"];
    }
    // Fatal on purpose: the lines below index the list and would read past its end if a click were
    // absent.
    ASSERT_EQ(clicks.size(), 4u) << "the three scripted controls, then the bot's start";
    EXPECT_EQ(clicks[0], "Home/ShopButton");
    EXPECT_EQ(clicks[1], "Shop/unlockButton");
    EXPECT_EQ(clicks[2], "Shop/closeButton");
    EXPECT_EQ(balanceAfterUnlock, 0);

    // Opened after the game has exited, to check that the purchase was saved as well as traced.
    // The skin and the coins lie under two separate keys, and both must agree with it.
    sq::SqliteSettingsStore store((data / "settings.db").string());
    auto shop = nlohmann::json::parse(store.GetString("shop_save"));
    auto user = nlohmann::json::parse(store.GetString("user.dat"));
    // Two entries are needed before the second one is read. It is taken as the new skin, and the
    // next check makes sure it is not the default.
    ASSERT_EQ(shop["owned"].size(), 2u) << shop.dump();
    const std::string unlocked = shop["owned"][1];
    EXPECT_NE(unlocked, "Default");
    EXPECT_EQ(shop["currentSkin"], unlocked);
    EXPECT_EQ(user["coins"], 0);
    // The first run wore the default; the run the shop's close started wears the new skin.
    EXPECT_EQ(worn, (std::vector<std::string>{"Default", unlocked}));
}

TEST(ScreenScript, AtLevelEightFiveStarsOpenTheStorePageAndThePromptNeverReturns)
{
    ScratchDir dir;
    const fs::path data = dir / "data", script = dir / "rate.json", trace = dir / "t.jsonl";
    StoreRecord(data, 8, 0);
    std::ofstream(script) << R"([{"f":1,"wait":"RatePrompt/Dim/Card/Stars/Star5"},
        {"f":1,"click":"RatePrompt/Dim/Card/Stars/Star5"},
        {"f":2,"wait":"RatePrompt/Dim/Card/RateButton"},{"f":2,"click":"RatePrompt/Dim/Card/RateButton"}])";
    RunResult r = RunSquishlane("run --headless --frames 120 --script " + script.string() + " --data-dir " +
                                data.string() + " --trace " + trace.string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> urls;
    for (const auto& e : ReadTrace(trace))
        if (e["kind"] == "url") urls.push_back(e["address"]);
    // Comparing the whole list also requires that the page is opened exactly once.
    EXPECT_EQ(urls, std::vector<std::string>{
                        "https://play.google.com/store/apps/details?id=com.vastrel.squishlane"});

    // The next start at level 8: the stars never come up, so the same script waits in vain.
    std::ofstream(script) << R"([{"f":1,"wait":"RatePrompt/Dim/Card/Stars/Star5","timeout":3}])";
    // Uses the data folder the first run left behind, so whatever that run saved about the rating
    // is in force. A fresh folder would bring the prompt up again and defeat the test.
    r = RunSquishlane("run --headless --frames 400 --script " + script.string() + " --data-dir " +
                      data.string());
    EXPECT_EQ(r.status, 1);
    // Status 1 could have other causes; the control's name in the message ties the failure to the
    // wait for the stars.
    EXPECT_NE(r.err.find("Star5"), std::string::npos) << r.err;
}
