/*
 * Plays runs to their end and checks what the result screen shows, what each of its controls pays
 * and which screen follows. A test ends a run with EndRun, lets simulated time pass until the
 * controls are ready, clicks one by name and then advances frames until the payment and the scene
 * change have gone through. Amounts are read from the profile's balance and in places also from
 * the traced gem events, so the trace is cleared before a click that is measured. The derived
 * fixtures change only how the host answers an advert: with a reward, a failure or silence.
 */
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "screens/CollectAnimation.h"
#include "screens/ResultScene.h"
#include "tests/screens/ScreensFixture.h"

#include <algorithm>

using namespace sq;

namespace
{
struct ResultFixture : ScreensFixture
{
    explicit ResultFixture(AdAnswerMode ads = AdAnswerMode::Reward) : ScreensFixture(ads) {}
    // Looks the screen up afresh on each call, because leaving it unloads the scene. Call it only
    // while Result is loaded.
    ResultScene& R()
    {
        ResultScene* r = Screen<ResultScene>("Result");
        EXPECT_NE(r, nullptr);
        return *r;
    }
    // Adds up the gem events traced since the last trace.Clear(), which gives a second account of
    // a payment beside the balance.
    int Paid() const
    {
        int sum = 0;
        for (const auto& e : trace.OfKind("gems"))
            sum += e["amount"].get<int>();
        return sum;
    }
    void OwnAllSkins()
    {
        for (const std::string& skin : Shop().Data().skinList)
            Shop().Unlock(skin, false);
        ASSERT_TRUE(Shop().IsFullSkin());
    }
};
struct ResultWithFailingAds : ResultFixture
{
    ResultWithFailingAds() : ResultFixture(AdAnswerMode::Fail) {}
};
struct ResultWithSilentAds : ResultFixture
{
    ResultWithSilentAds() : ResultFixture(AdAnswerMode::Silent) {}
};
} // namespace

TEST_F(ResultFixture, AWonRunShowsItsGemsAndTheCollectControlOnlyAfterTwoSeconds)
{
    EndRun(true, 40);
    // The amount is read back from the game, so the checks below hold whatever a win makes of the
    // 40.
    const int earned = Game().EarnedGem;
    EXPECT_TRUE(R().winGroup->ActiveSelf());
    EXPECT_FALSE(R().loseGroup->ActiveSelf());
    EXPECT_EQ(R().gemText->text, std::to_string(earned));
    EXPECT_EQ(R().xGemText->text, std::to_string(earned * 5));
    EXPECT_EQ(R().globalGemText->text, "0");
    EXPECT_FALSE(Ready("Result/gemButton"));
    // The two waits bracket the delay: at 1.9 seconds the control must still be unready, at 2.3 it
    // must be ready.
    Seconds(1.9f);
    EXPECT_FALSE(Ready("Result/gemButton"));
    Seconds(0.4f);
    EXPECT_TRUE(Ready("Result/gemButton"));
    // The button comes to rest at one and a half times its size, not at 1.
    EXPECT_NEAR(R().gemButton->transform().LocalScale().x, 1.5f, 1e-4f);
    EXPECT_TRUE(Ready("Result/xGemButton"));
    EXPECT_TRUE(Ready("Result/ReplayButton"));
    EXPECT_TRUE(Ready("Result/SkipButton"));
}

TEST_F(ResultFixture, ALostRunStillAdvancesTheSkinAndKeepsTheLevel)
{
    EndRun(false, 12);
    EXPECT_FALSE(R().winGroup->ActiveSelf());
    EXPECT_TRUE(R().loseGroup->ActiveSelf());
    EXPECT_EQ(R().gemText->text, "12");
    EXPECT_EQ(Prof().Level(), 1);
    EXPECT_FLOAT_EQ(Prof().SkinProgress(), 1.0f / 6.0f);
    // Gives the bar time to run. One sixth is 16.7 percent, which the label rounds to 17.
    Seconds(1.6f);
    EXPECT_EQ(R().percentText->text, "17%");
    EXPECT_NEAR(R().fillSkin->FillAmount(), 1.0f / 6.0f, 1e-5f);
}

TEST(ResultPercent, SixResultsReadSeventeenToAHundred)
{
    float p = 0.0f;
    std::vector<std::string> shown;
    for (int i = 0; i < 6; ++i)
    {
        // The clamp cuts off any excess from adding a rounded sixth six times, so the last value
        // can be compared with 1 exactly.
        p = std::min(p + 1.0f / 6.0f, 1.0f);
        shown.push_back(ResultScene::PercentText(p));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"17%", "33%", "50%", "67%", "83%", "100%"}));
    EXPECT_EQ(p, 1.0f);
}

struct LeaveCase
{
    const char* name;
    float progress; // before the result
    int keys;
    bool allSkins;
    const char* percent; // after the bar has run
    const char* next;    // the screen leaving opens, or Gameplay for the next run
};

TEST_F(ResultFixture, CollectPaysOnceAndLeavesByTheRule)
{
    // One result adds a sixth, so 5/6 becomes a full bar and leads to the skin screen, even with
    // three keys in hand. Three keys lead to the chest room only when the bar is not full. The
    // coming_soon row has to stay last, because the skins it unlocks remain owned for the rest of
    // the test.
    const LeaveCase cases[] = {
        {"next_run", 0.0f, 1, false, "17%", "Gameplay"},
        {"chest_room", 0.0f, 3, false, "17%", "ChestRoom"},
        {"new_skin", 5.0f / 6.0f, 0, false, "NEW SKIN", "RewardSkin"},
        {"skin_before_keys", 5.0f / 6.0f, 3, false, "NEW SKIN", "RewardSkin"},
        {"coming_soon", 1.0f, 0, true, "COMING SOON", "Gameplay"},
    };
    for (const LeaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both values carry over from the case before, so they are set again before the run ends.
        Prof().SetSkinProgress(c.progress);
        Prof().SetKeyAmount(c.keys);
        if (c.allSkins) OwnAllSkins();
        const int before = Prof().Coins();
        EndRun(true, 30);
        const int earned = Game().EarnedGem;
        Seconds(2.3f);
        EXPECT_EQ(R().percentText->text, c.percent);
        trace.Clear();
        ASSERT_TRUE(Click("Result/gemButton"));
        // A second tap at once changes nothing.
        EXPECT_FALSE(Click("Result/gemButton"));
        EXPECT_FALSE(Click("Result/ReplayButton"));
        EXPECT_EQ(Prof().Coins(), before) << "collect pays half a second after the tap";
        // Goes past the half-second payment delay; the two frames further down let the scene
        // change happen.
        Seconds(0.6f);
        EXPECT_EQ(Prof().Coins(), before + earned);
        EXPECT_EQ(Paid(), earned);
        Frames(2);
        EXPECT_FALSE(Loaded("Result"));
        if (std::string(c.next) == "Gameplay")
        {
            // The next run begins with a load of Gameplay, and Home comes up with it.
            EXPECT_EQ(SceneOps().front(), "load Gameplay");
            EXPECT_TRUE(Loaded("Home"));
        }
        else
        {
            EXPECT_TRUE(Loaded(c.next));
            // Leave the room or the skin screen the ordinary way, for the next case.
            Seconds(0.5f);
            // The skin screen can be skipped at once. The chest room hides its close button while
            // keys remain, so that case loads Gameplay directly.
            const std::string out = std::string(c.next) == "RewardSkin" ? "RewardSkin/SkipButton" : "";
            if (!out.empty())
                ASSERT_TRUE(Click(out));
            else
                world->LoadScene("Gameplay", LoadSceneMode::Single);
            Frames(3);
        }
        EXPECT_TRUE(Logged("error").empty());
        // Other warnings are tolerated; this one would mean that a scene was addressed after it
        // had gone.
        for (const std::string& w : Logged("warning"))
            EXPECT_EQ(w.find("is not loaded"), std::string::npos) << w;
        Prof().SetCoins(0);
        Frames(2);
    }
}

TEST_F(ResultFixture, ReplayPaysAtOnceAndRestartsTheRun)
{
    EndRun(false, 25);
    Seconds(2.3f);
    trace.Clear();
    ASSERT_TRUE(Click("Result/ReplayButton"));
    EXPECT_EQ(Prof().Coins(), 25);
    // Replay has already paid, so a collect tap now must be refused, and the balance must still be
    // 25 three frames later.
    EXPECT_FALSE(Click("Result/gemButton"));
    Frames(3);
    EXPECT_EQ(Prof().Coins(), 25);
    EXPECT_EQ(SceneOps().front(), "load Gameplay");
    EXPECT_FALSE(Loaded("Result"));
    EXPECT_TRUE(Loaded("Home"));
}

TEST_F(ResultFixture, TheFiveTimesOfferCountsTheBalanceUpAsTheGemsArrive)
{
    Prof().SetCoins(1000);
    EndRun(false, 40);
    Seconds(2.3f);
    std::vector<int> shown;
    ASSERT_TRUE(Click("Result/xGemButton"));
    // Samples the label frame by frame for at most 240 frames, or four seconds, and stops early
    // once the screen has gone.
    for (int f = 0; f < 60 * 4 && Loaded("Result"); ++f)
    {
        Frames(1);
        // The frame just run may have unloaded the screen, and R() needs it loaded.
        if (Loaded("Result"))
        {
            const int v = std::stoi(R().globalGemText->text);
            // Keeps a value only when it differs from the last, so the list holds the steps of the
            // count and not one entry per frame.
            if (shown.empty() || shown.back() != v) shown.push_back(v);
        }
    }
    EXPECT_FALSE(Loaded("Result"));
    // Five times 40 is 200, on top of the 1000 held before.
    EXPECT_EQ(Prof().Coins(), 1200);
    ASSERT_GE(shown.size(), 4u) << "the count runs up in steps";
    EXPECT_EQ(shown.front(), 1000);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    // The middle step must already be above the start, so the count has to climb along the way.
    EXPECT_GT(shown[shown.size() / 2], 1000);
    EXPECT_LE(shown.back(), 1200);
    EXPECT_EQ(Paid(), 200);
}

TEST_F(ResultFixture, SkippingARewardedLevelRaisesItAndPaysNothing)
{
    EndRun(false, 40);
    Seconds(2.3f);
    ASSERT_TRUE(Click("Result/SkipButton"));
    Seconds(1.0f);
    EXPECT_EQ(Prof().Level(), 2);
    // The 40 gems of the run are given up when the level is skipped.
    EXPECT_EQ(Prof().Coins(), 0);
    EXPECT_FALSE(Loaded("Result"));
}

// An advert that fails, or never answers, changes nothing and leaves every control usable.
template <class F> void AdvertWithoutRewardChangesNothing(F& f)
{
    f.EndRun(false, 40);
    f.Seconds(2.3f);
    // Both offers are tried on the same screen, so the second click also proves that the first
    // left nothing locked.
    for (const char* offer : {"Result/xGemButton", "Result/SkipButton"})
    {
        ASSERT_TRUE(f.Click(offer)) << offer;
        f.Seconds(4.0f);
        EXPECT_TRUE(f.Loaded("Result"));
        EXPECT_EQ(f.Prof().Coins(), 0);
        EXPECT_EQ(f.Prof().Level(), 1);
        for (const char* c :
             {"Result/gemButton", "Result/xGemButton", "Result/ReplayButton", "Result/SkipButton"})
            EXPECT_TRUE(f.Ready(c)) << c << " after " << offer;
    }
    // After two fruitless offers the ordinary collect must still pay the plain 40.
    ASSERT_TRUE(f.Click("Result/gemButton"));
    f.Seconds(1.0f);
    EXPECT_EQ(f.Prof().Coins(), 40);
    EXPECT_FALSE(f.Loaded("Result"));
}

TEST_F(ResultWithFailingAds, AFailedAdvertChangesNothing)
{
    AdvertWithoutRewardChangesNothing(*this);
}

TEST_F(ResultWithSilentAds, AnUnansweredAdvertChangesNothing)
{
    AdvertWithoutRewardChangesNothing(*this);
}

// The preview of the skin being earned fills the bar.
TEST_F(ResultFixture, TheBarShowsTheSkinBeingEarned)
{
    // Read before the run ends, because the result itself moves the skin progress on.
    const std::string skin = Shop().SkinInProgress(Prof().UnlockSkinIndex());
    ASSERT_FALSE(skin.empty());
    EndRun(true, 10);
    EXPECT_EQ(R().fillSkin->sprite, "Skins/Preview/" + skin);
    // The picture behind the fill is its parent, and it must show the same skin.
    UIPicture* back = R().fillSkin->transform().Parent()->Owner()->GetComponent<UIPicture>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->sprite, "Skins/Preview/" + skin);
}

TEST_F(ResultFixture, AClickOnAControlThatIsNotThereIsOneWarningAndNothingElse)
{
    EndRun(true, 10);
    Seconds(2.3f);
    // Drops earlier log entries, so that exactly one warning can be asked for.
    trace.Clear();
    EXPECT_FALSE(Click("Result/CollectEverything"));
    Frames(2);
    const auto warnings = Logged("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'Result/CollectEverything'"), std::string::npos) << warnings[0];
    EXPECT_TRUE(Loaded("Result"));
    EXPECT_FALSE(R().Leaving());
    EXPECT_TRUE(Ready("Result/gemButton"));
}
