/*
 * Exercises SceneMaster's opening, closing and reloading of screens and its control of the loading
 * panel, in a world without real screens. The fixture installs a builder that puts one marker
 * object into each known scene, so tests can tell by name what is loaded and whether it was
 * replaced. Scene changes are queued and take effect in the next frame, which is why tests call
 * Frames before looking. The first SceneMaster::Instance() call also creates the panel, so the
 * resources it needs have to be in place by then.
 */
#include "screens/SceneMaster.h"

#include "platform/app/Application.h"
#include "platform/resources/Resources.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

using namespace sq;

namespace
{
// The names the fixture's world can load. A name left out, such as Settings, serves the test of a
// missing screen.
const std::set<std::string> SCREENS = {"Gameplay", "Home", "Result", "RewardSkin", "ChestRoom", "Shop"};

struct ScreenFixture : ::testing::Test
{
    World world;

    ScreenFixture()
    {
        world.MakeCurrent();
        // Each screen holds one object named after it; Main and Settings do not exist.
        world.SetSceneBuilder(
            [](World& w, Scene& scene, const std::string& name)
            {
                w.CreateObject(name + "Screen", &scene);
                return true;
            },
            [](const std::string& name) { return SCREENS.count(name) != 0; });
        // The load is only queued here; the frame after it makes Gameplay the base on which the
        // tests open other screens.
        world.LoadScene("Gameplay", LoadSceneMode::Single);
        Frames(1);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            world.Frame(1 / 60.f);
    }
    // Rounds to the nearest frame at 60 per second, so 0.15 seconds make 9 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    // Gives the names in the order of loading and keeps duplicates, so two copies of a screen
    // appear twice.
    std::vector<std::string> Loaded() const
    {
        std::vector<std::string> names;
        for (Scene* s : world.LoadedScenes())
            names.push_back(s->Name());
        return names;
    }
    static float Alpha(LoadingPanel& p) { return p.group->alpha; }
};
} // namespace

TEST(SceneIdTest, NamesAreTheScreenScenes)
{
    const std::pair<SceneID, const char*> cases[] = {{SceneID::Main, "Main"},
                                                     {SceneID::Gameplay, "Gameplay"},
                                                     {SceneID::Home, "Home"},
                                                     {SceneID::Result, "Result"},
                                                     {SceneID::RewardSkin, "RewardSkin"},
                                                     {SceneID::ChestRoom, "ChestRoom"},
                                                     {SceneID::Settings, "Settings"},
                                                     {SceneID::Shop, "Shop"}};
    int value = 0;
    for (auto [id, name] : cases)
    {
        // The ids must run from 0 to 7 in the order of this table, so a new or moved id shows up
        // here.
        EXPECT_EQ(static_cast<int>(id), value++);
        EXPECT_STREQ(SceneName(id), name);
    }
    // 8 is one past the last id and has no name, so the answer is null.
    EXPECT_EQ(SceneName(static_cast<SceneID>(8)), nullptr);
}

TEST_F(ScreenFixture, ThePanelIsCreatedWithTheMasterAndSurvivesTheReload)
{
    SceneMaster* master = SceneMaster::Instance();
    ASSERT_NE(master, nullptr);
    LoadingPanel* panel = LoadingPanel::Instance();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(master->loadingPanel.Get(), panel);
    // The panel lives outside the screen scenes, which is what lets it survive a reload of
    // Gameplay.
    EXPECT_EQ(panel->Object()->GetScene(), world.DontDestroyScene());
    ASSERT_TRUE(panel->group && panel->loadingObject && panel->shieldObject && panel->bannerShield);
    EXPECT_FALSE(panel->loadingObject->ActiveSelf());
    EXPECT_FALSE(panel->shieldObject->ActiveSelf());

    // The reference turns false when its object is destroyed. Together with the search by name
    // after the reload, it proves that the screen was built anew and not kept.
    Ref<SceneObject> oldGameplay(world.FindObject("GameplayScreen"));
    master->ReloadScene(SceneID::Gameplay);
    Frames(1);
    EXPECT_FALSE(oldGameplay);
    EXPECT_NE(world.FindObject("GameplayScreen"), nullptr);
    EXPECT_EQ(SceneMaster::Instance(), master);
    EXPECT_EQ(LoadingPanel::Instance(), panel);
}

TEST_F(ScreenFixture, ShowLoadingShowsOneIndicatorForItsTimeInPhysicsSteps)
{
    struct Case
    {
        float seconds;
        bool useShield;
    };
    for (Case c : {Case{1.5f, true}, Case{3.0f, false}})
    {
        SCOPED_TRACE(c.seconds);
        SceneMaster* master = SceneMaster::Instance();
        LoadingPanel& panel = *master->loadingPanel;
        master->ShowLoading(c.seconds, c.useShield);
        // The shield flag picks which of the two indicators is shown; the other must stay hidden
        // throughout.
        SceneObject& shown = c.useShield ? *panel.shieldObject : *panel.loadingObject;
        SceneObject& hidden = c.useShield ? *panel.loadingObject : *panel.shieldObject;
        EXPECT_TRUE(panel.Object()->ActiveSelf());
        EXPECT_TRUE(shown.ActiveSelf());
        EXPECT_FALSE(hidden.ActiveSelf());
        EXPECT_EQ(Alpha(panel), 1.0f);

        // Stops just short of the end: for 1.5 seconds the indicator is checked at 1.4, where it
        // is still on, and then at 1.6, where it is off.
        Seconds(c.seconds - 0.1f);
        EXPECT_TRUE(shown.ActiveSelf());
        Seconds(0.2f);
        EXPECT_FALSE(shown.ActiveSelf());
        EXPECT_FALSE(hidden.ActiveSelf());
        EXPECT_TRUE(panel.Object()->ActiveSelf()) << "the panel itself stays";
        EXPECT_EQ(Alpha(panel), 1.0f);
        // The countdown keeps running below zero.
        float before = master->showLoadingTime;
        Seconds(1.0f);
        // Only the difference is compared, as the countdown is already below zero: from about -0.1
        // it goes on to about -1.1.
        EXPECT_NEAR(master->showLoadingTime, before - 1.0f, 1e-4f);
    }
}

TEST_F(ScreenFixture, HideLoadingFadesOutInAFifthOfASecondAndShowLoadingStopsTheFade)
{
    SceneMaster* master = SceneMaster::Instance();
    LoadingPanel& panel = *master->loadingPanel;
    // Asks for three seconds, so that plenty of time is left when the panel is hidden early.
    master->ShowLoading(3, false);
    master->HideLoading();
    // Half of the fifth of a second: the opacity must lie strictly between full and none.
    Seconds(0.1f);
    EXPECT_TRUE(panel.Object()->ActiveSelf());
    EXPECT_GT(Alpha(panel), 0.0f);
    EXPECT_LT(Alpha(panel), 1.0f);
    // Makes 0.25 seconds in all, past the end of the fade.
    Seconds(0.15f);
    EXPECT_FALSE(panel.Object()->ActiveSelf()) << "whatever time was left";
    EXPECT_EQ(Alpha(panel), 0.0f);

    master->ShowLoading(1.5f, true);
    EXPECT_TRUE(panel.Object()->ActiveSelf());
    EXPECT_EQ(Alpha(panel), 1.0f);
    master->HideLoading();
    Seconds(0.1f);
    master->ShowLoading(1.5f, true); // mid-fade: back to full opacity, the fade is gone
    // Longer than a whole fade, so a fade still running would have switched the panel off by now.
    Seconds(0.3f);
    EXPECT_TRUE(panel.Object()->ActiveSelf());
    EXPECT_TRUE(panel.shieldObject->ActiveSelf());
    EXPECT_EQ(Alpha(panel), 1.0f);

    // An inactive panel does not count down.
    master->HideLoading();
    Seconds(0.3f);
    // Taken after the fade has made the panel inactive; from here on the remaining time must stand
    // still.
    float left = master->showLoadingTime;
    Seconds(0.5f);
    EXPECT_EQ(master->showLoadingTime, left);
}

TEST_F(ScreenFixture, CloseAfterReloadInOneHandlerLeavesOnlyTheGameplayScreen)
{
    SceneMaster* master = SceneMaster::Instance();
    Ref<LoadingPanel> panel(master->loadingPanel);
    master->OpenScene(SceneID::Result);
    Frames(1);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Gameplay", "Result"}));
    // Both calls are made before a frame runs, as a button handler would do. The close must do no
    // harm even though the reload is queued ahead of it.
    master->ReloadScene(SceneID::Gameplay);
    master->CloseScene(SceneID::Result);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Gameplay", "Result"}))
        << "nothing happens before next frame";
    Frames(1);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Gameplay"}));
    EXPECT_EQ(world.FindObject("ResultScreen"), nullptr);
    EXPECT_TRUE(panel);
    EXPECT_EQ(SceneMaster::Instance(), master);
}

TEST_F(ScreenFixture, OpenDoesNotCheckAndCloseUnloadsEveryCopy)
{
    SceneMaster* master = SceneMaster::Instance();
    // Opening does not look for a loaded copy, so two calls give two Shop scenes, and the single
    // close further down removes both.
    master->OpenScene(SceneID::Shop);
    master->OpenScene(SceneID::Shop);
    Frames(1);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Gameplay", "Shop", "Shop"}));
    master->CloseScene(SceneID::Shop);
    master->CloseScene(SceneID::Home); // not loaded: ignored
    Frames(1);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Gameplay"}));

    // Starts recording only now, so the log check covers just this close.
    TraceCapture capture;
    master->CloseScene(SceneID::Home);
    // Closing a screen that is not loaded must not even queue an operation.
    EXPECT_FALSE(world.HasPendingSceneOps());
    Frames(1);
    EXPECT_TRUE(capture.OfKind("log").empty());
}

TEST_F(ScreenFixture, OpeningAScreenThatDoesNotExistIsLoggedAndTheGameGoesOn)
{
    SceneMaster* master = SceneMaster::Instance();
    TraceCapture capture;
    master->OpenScene(SceneID::Settings);
    // This id has no name to load, while Settings has a name but no scene.
    master->OpenScene(static_cast<SceneID>(42));
    Frames(3);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Gameplay"}));
    std::vector<std::string> errors;
    for (const auto& e : capture.OfKind("log"))
        if (e["level"] == "error") errors.push_back(e["msg"]);
    ASSERT_EQ(errors.size(), 2u);
    // The unknown id is reported first although it was requested second: it fails in the call
    // itself, whereas the missing scene is noticed only when the queue is worked off.
    EXPECT_NE(errors[0].find("42"), std::string::npos);
    EXPECT_NE(errors[1].find("'Settings'"), std::string::npos);
    // The failed requests must not block the queue for a later, valid one.
    master->OpenScene(SceneID::Home);
    Frames(1);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"Gameplay", "Home"}));
}

TEST_F(ScreenFixture, WithoutAPanelTheLoadingCallsDoNothing)
{
    ScratchDir empty;
    // Points the resources at an empty folder before the first Instance() call, since that is when
    // the panel's template is looked up.
    world.resources().SetRoot(empty.Path());
    TraceCapture capture;
    SceneMaster* master = SceneMaster::Instance();
    EXPECT_FALSE(master->loadingPanel);
    EXPECT_FALSE(capture.OfKind("log").empty()) << "the missing template is reported";
    master->ShowLoading(2, true);
    master->ShowBannerShield();
    master->HideLoading();
    Frames(10);
    // Without a panel ShowLoading does not even store the time, so nothing counts down.
    EXPECT_EQ(master->showLoadingTime, 0.0f);
    EXPECT_EQ(LoadingPanel::Instance(), nullptr);
}

TEST_F(ScreenFixture, BannerShieldTakesTheBannerHeightOfTheScreen)
{
    struct Case
    {
        int width;
        float dpi;
        float pixels;
    };
    // The expected heights are 50 or 90 units, scaled by dpi / 160. 1080 px at 480 dpi is a scale
    // of 3 and a width of 360 units, which gives 50 * 3 = 150 px. 1440 px at 320 dpi is 720 units
    // wide and gives 50 * 2 = 100 px. 1600 px at 160 dpi is wide enough for 90. A dpi of 0 is
    // treated as a scale of 1, so 1080 px also gives 90.
    const Case cases[] = {{1080, 480, 150}, {1600, 160, 90}, {720, 160, 50}, {1440, 320, 100}, {1080, 0, 90}};
    SceneMaster* master = SceneMaster::Instance();
    UIRect& banner = *master->loadingPanel->bannerShield;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.dpi) + " dpi");
        EXPECT_FLOAT_EQ(LoadingPanel::BannerHeightPixels(c.width, c.dpi), c.pixels);
        // The screen values are set before the call, so that the shield has to take its height
        // from the current case.
        Application::SetScreenSize(c.width, 1920);
        Application::SetScreenDpi(c.dpi);
        // Switched off in each round, so that the active state afterwards can only come from the
        // call under test.
        banner.Object()->SetActive(false);
        master->ShowBannerShield();
        EXPECT_TRUE(banner.Object()->ActiveSelf());
        EXPECT_NEAR(banner.ScreenRect().height, c.pixels, 1e-3f);
    }
}
