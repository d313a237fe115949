/*
 * Checks the home screen against a running game: the texts that follow the profile, the start
 * control, the level bar and the buttons that open other screens. Changes arrive by two routes,
 * through the profile's setters and through events posted to EventManager, and show up in the
 * widgets' text, scale and active state. Frames are run where a scene loads or closes or a timed
 * effect has to pass.
 */
#include "core/EventManager.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "screens/CoinWidgets.h"
#include "screens/HomeScene.h"
#include "screens/LevelBar.h"
#include "screens/LoadingPanel.h"
#include "screens/SceneMaster.h"
#include "screens/ScreenButtons.h"
#include "tests/screens/ScreensFixture.h"

using namespace sq;

namespace
{
struct HomeFixture : ScreensFixture
{
    HomeScene& Home()
    {
        HomeScene* h = Screen<HomeScene>("Home");
        EXPECT_NE(h, nullptr);
        return *h;
    }
    LevelBar& Bar()
    {
        LevelBar* b = Screen<LevelBar>("Home");
        EXPECT_NE(b, nullptr);
        return *b;
    }
    std::string Counter() { return Screen<GlobalCoin>("Home")->coinText->text; }
};
} // namespace

TEST_F(HomeFixture, ShowsTheLevelAndTheBalanceAndFollowsGemChanges)
{
    EXPECT_EQ(Home().levelText->text, "LEVEL 1");
    EXPECT_EQ(Home().globalGemText->text, "0");
    Prof().SetCoins(250);
    EXPECT_EQ(Home().globalGemText->text, "250");
    EXPECT_EQ(Counter(), "250");
}

TEST_F(HomeFixture, APreviewedBalanceShowsUntilTheNextChange)
{
    Prof().SetCoins(40);
    EventManager::Instance()->PostNotification(GameEvent::OnPreviewCoin, nullptr, 2500);
    EXPECT_EQ(Counter(), "2500");
    EXPECT_EQ(Prof().Coins(), 40);
    // A real change replaces the preview, even one from 40 to 41, because the previewed 2500 never
    // reached the profile.
    Prof().SetCoins(41);
    EXPECT_EQ(Counter(), "41");
}

TEST_F(HomeFixture, TheStartControlStartsTheRunAndClosesHome)
{
    ASSERT_TRUE(Ready("Home/StartButton"));
    ASSERT_TRUE(Click("Home/StartButton"));
    Frames(2);
    EXPECT_EQ(Game().States().CurrentStateKey(), Gameplay::GameState::Play);
    EXPECT_FALSE(Loaded("Home"));
}

struct BarCase
{
    int level;
    int first;                 // the number on the first dot
    std::vector<int> statuses; // 0 ahead, 1 passed, 2 current
    int special;               // the dot with the special marker
    float fill;
};

TEST_F(HomeFixture, TheLevelBarShowsTheChapterOfTheLevel)
{
    // Chapters are five levels long. Level 13 is the third of 11 to 15: two dots passed, the third
    // current, and a fill of 2 / 4 = 0.5. Levels 5 and 6 stand on either side of a chapter's end.
    const BarCase cases[] = {
        {1, 1, {2, 0, 0, 0, 0}, 4, 0.0f},   {3, 1, {1, 1, 2, 0, 0}, 4, 0.5f},
        {5, 1, {1, 1, 1, 1, 2}, 4, 1.0f},   {6, 6, {2, 0, 0, 0, 0}, 4, 0.0f},
        {13, 11, {1, 1, 2, 0, 0}, 4, 0.5f},
    };
    for (const BarCase& c : cases)
    {
        SCOPED_TRACE(c.level);
        // The same bar is set up again for each case, so markers left over from the case before
        // would show as failures.
        Bar().Init(c.level);
        EXPECT_EQ(Bar().dotAmount, 5);
        Transform& dots = Bar().dotGroup->transform;
        for (int i = 0; i < 5; ++i)
        {
            // A dot's first three children are its markers, in the order of the status values, so
            // just the one whose index equals the status is on. Child 3 is the number, and child 4
            // the special marker that takes the number's place.
            Transform& dot = *dots.GetChild(i);
            for (int m = 0; m < 3; ++m)
                EXPECT_EQ(dot.GetChild(m)->Owner()->ActiveSelf(), m == c.statuses[i])
                    << "dot " << i << " marker " << m;
            EXPECT_EQ(dot.GetChild(3)->Owner()->GetComponent<UIText>()->text, std::to_string(c.first + i));
            EXPECT_EQ(dot.GetChild(3)->Owner()->ActiveSelf(), i != c.special);
            EXPECT_EQ(dot.GetChild(4)->Owner()->ActiveSelf(), i == c.special);
        }
        EXPECT_FLOAT_EQ(Bar().fill->FillAmount(), c.fill);
    }
}

TEST_F(HomeFixture, TheLevelBarHidesBeforeItsLevelAndNamesAMissingDotGroup)
{
    LevelBar& bar = Bar();
    bar.startAppearLevel = 3;
    bar.Init(2);
    EXPECT_FALSE(bar.Object()->ActiveSelf());
    bar.Init(3);
    EXPECT_TRUE(bar.Object()->ActiveSelf());
    // With the reference emptied, Init has to report the lack, and the log must hold that one
    // error and no other.
    bar.dotGroup.Reset();
    bar.Init(4);
    EXPECT_EQ(Logged("error"), std::vector<std::string>{"Error: dotGroup is null!"});
}

TEST_F(HomeFixture, TheEndOfALevelTurnsTheCurrentDotIntoAPassedOne)
{
    Bar().Init(2);
    Transform& dot = *Bar().dotGroup->transform.GetChild(1);
    EventManager::Instance()->PostNotification(GameEvent::OnLevelEnd, nullptr);
    // Read with no frame in between, so the scale must be set while the event is handled. The swap
    // of markers is given 1.5 seconds.
    EXPECT_FLOAT_EQ(dot.LocalScale().x, 0.9f);
    Seconds(1.5f);
    EXPECT_TRUE(dot.GetChild(1)->Owner()->ActiveSelf());
    EXPECT_FALSE(dot.GetChild(2)->Owner()->ActiveSelf());
}

// Until the build has a shop the button shows the input shield, opens nothing and says so once.
TEST_F(HomeFixture, TheShopAndSettingsButtonsShieldAndOpenTheirScreens)
{
    for (const char* screen : {"Shop", "Settings"})
    {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(world->CanLoadScene(screen));
        ASSERT_TRUE(Click(std::string("Home/") + screen + "Button"));
        LoadingPanel* panel = LoadingPanel::Instance();
        ASSERT_NE(panel, nullptr);
        // Checked before a frame has run: the shield is up from the click itself, without the
        // loading object.
        EXPECT_TRUE(panel->shieldObject->ActiveInHierarchy());
        EXPECT_FALSE(panel->loadingObject->ActiveInHierarchy());
        Frames(3);
        EXPECT_TRUE(Loaded(screen));
        EXPECT_TRUE(Logged("error").empty());
        // The shield lifts again; the screen closes back to Home.
        Seconds(1.6f);
        EXPECT_FALSE(panel->shieldObject->ActiveInHierarchy());
        SceneMaster::Instance()->CloseScene(std::string(screen) == "Shop" ? SceneID::Shop
                                                                          : SceneID::Settings);
        Frames(3);
        EXPECT_TRUE(Ready("Home/StartButton"));
    }
}

TEST_F(HomeFixture, TheShopNoticeShowsWhileThereAreNewSkins)
{
    ShopButton* button = Screen<ShopButton>("Home");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->noticeAnimation->ActiveSelf());
    Shop().Unlock("Frog", false);
    ASSERT_TRUE(Shop().HasNew());
    // The notice is read after the button has been switched off and on again; the test makes no
    // claim about the moment of the unlock.
    button->Object()->SetActive(false);
    button->Object()->SetActive(true);
    EXPECT_TRUE(button->noticeAnimation->ActiveSelf());
}
