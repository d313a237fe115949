/*
 * Drives the settings screen through its buttons and checks what follows from a click: the label
 * on the switch, the audio recorder, the store and the trace. OpenSettings boots the game, clicks
 * through to the screen and waits for it to load, so a second call within one test acts as a
 * restart in which the store carries the choices over. Tests that need other starting data call
 * Boot themselves, change the profile or the store, and then open the screen.
 */
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIText.h"
#include "profile/ShopManager.h"
#include "profile/UserSettings.h"
#include "screens/SettingsScene.h"
#include "services/SoundManager.h"
#include "tests/screens/ScreenKit.h"
#include "tests/support/LayoutRules.h"

using namespace sq;

namespace
{
// Turns down every write by returning false from the write hook; everything else is inherited from
// the memory store.
class RefusingStore : public MemorySettingsStore
{
protected:
    bool Write(std::string_view, const SettingView&) override { return false; }
};

struct SettingsTest : ScreenKit
{
    void OpenSettings(int width = 1280, int height = 720)
    {
        Boot(width, height);
        ASSERT_TRUE(Click("SettingsButton"));
        Seconds(0.5f);
        ASSERT_TRUE(Loaded("Settings"));
    }
    // A missing button gives an empty text, which equals neither ON nor OFF, so the comparison
    // fails with a readable message instead of a null access.
    std::string State(const std::string& button)
    {
        SceneObject* o = world->FindByPath("Settings/Card/" + button + "/State");
        return o ? o->GetComponent<UIText>()->text : "";
    }
    std::vector<std::string> Urls() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("url"))
            out.push_back(e["address"]);
        return out;
    }
};
} // namespace

TEST_F(SettingsTest, EachSwitchTakesEffectAtOnceAndIsKeptAcrossARestart)
{
    OpenSettings();
    EXPECT_EQ(State("SoundButton"), "ON");
    EXPECT_EQ(State("MusicButton"), "ON");
    EXPECT_EQ(State("VibrateButton"), "ON");
    // Music must be heard first, or the silence checked after the click would prove nothing.
    ASSERT_TRUE(audio.MusicAudible()) << "the run's theme plays under the screen";

    ASSERT_TRUE(Click("MusicButton"));
    EXPECT_FALSE(audio.MusicAudible()) << "silent at once";
    EXPECT_EQ(State("MusicButton"), "OFF");
    ASSERT_TRUE(Click("SoundButton"));
    // Counted after the click on the switch, so a sound made by the click itself cannot disturb
    // the comparison.
    size_t plays = audio.PlayCount();
    SoundManager::Instance()->PlaySFX("gem", 1.0f);
    EXPECT_EQ(audio.PlayCount(), plays) << "effects are silent at once";
    ASSERT_TRUE(Click("VibrateButton"));
    EXPECT_FALSE(UserSettings::Instance()->VibrateOn());
    // The fallback is 1, so a key that was not written reads as on and fails; a stored 0 is needed
    // to pass.
    EXPECT_EQ(store.GetInt("MusicOn", 1), 0);
    EXPECT_EQ(store.GetInt("SoundOn", 1), 0);
    EXPECT_EQ(store.GetInt("VibrateOn", 1), 0);

    OpenSettings(); // the next start
    EXPECT_EQ(State("SoundButton"), "OFF");
    EXPECT_EQ(State("MusicButton"), "OFF");
    EXPECT_EQ(State("VibrateButton"), "OFF");
    EXPECT_FALSE(audio.MusicAudible()) << "music stays off after a restart";
    ASSERT_TRUE(Click("MusicButton"));
    // The theme gets 72 frames to return, whereas switching it off was checked without a frame in
    // between.
    Seconds(1.2f);
    EXPECT_TRUE(audio.MusicAudible()) << "on again, the theme comes back";
    EXPECT_EQ(State("MusicButton"), "ON");
}

TEST_F(SettingsTest, ThePrivacyPolicyOpensThroughTheAddressCallAndABadSettingOpensNothing)
{
    OpenSettings();
    // Drops what boot and opening recorded, so the list below holds addresses from this click
    // alone.
    trace.Clear();
    ASSERT_TRUE(Click("PrivacyButton"));
    EXPECT_EQ(Urls(), std::vector<std::string>{"https://vastrel.games/squishlane/privacy"});
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "market://details?id=x", ""})
    {
        SCOPED_TRACE(bad);
        Application::SetOption("privacyPolicy", bad);
        // Cleared for each value, so the single error counted below belongs to this click and not
        // to an earlier one.
        trace.Clear();
        // 70 frames are about 1.17 s; with a shorter wait the guard could swallow the click and
        // the assertion after it would fail.
        Frames(70); // past the tap guard
        ASSERT_TRUE(Click("PrivacyButton"));
        EXPECT_TRUE(Urls().empty());
        EXPECT_EQ(LogLines("error").size(), 1u);
    }
}

TEST_F(SettingsTest, TheVersionIsShown)
{
    OpenSettings();
    EXPECT_EQ(world->FindByPath("Settings/Card/Version")->GetComponent<UIText>()->text,
              std::string("Version ") + SQ_VERSION);
}

TEST_F(SettingsTest, ResetAsksFirstAndThenStartsAfreshLikeTheCommand)
{
    Boot();
    // Level, coins and skin are all moved away from the values of a new record, so the checks
    // after the reset cannot pass by accident.
    Player().SetLevel(12);
    Player().SetCoins(4000);
    ShopManager::Instance()->Unlock("Frog", true);
    Frames(1);
    ASSERT_TRUE(Click("SettingsButton"));
    Seconds(0.5f);
    ASSERT_TRUE(Click("ResetButton"));
    ASSERT_TRUE(world->FindByPath("Settings/Confirm")->ActiveSelf());
    ASSERT_TRUE(Click("CancelButton"));
    // The panel is inactive by now, so this lookup passes true, which the lookup of the visible
    // panel did not need.
    EXPECT_FALSE(world->FindByPath("Settings/Confirm", true)->ActiveSelf());
    EXPECT_EQ(Player().Level(), 12) << "cancelled: nothing changes";
    ASSERT_TRUE(Click("ResetButton"));
    ASSERT_TRUE(Click("ConfirmButton"));
    Seconds(1.0f);
    EXPECT_FALSE(Loaded("Settings"));
    EXPECT_TRUE(Loaded("Home"));
    EXPECT_EQ(Player().Level(), 1);
    EXPECT_EQ(Player().Coins(), 0);
    EXPECT_FALSE(ShopManager::Instance()->Owned("Frog"));
    EXPECT_EQ(ShopManager::Instance()->CurrentSkin(), "Default");
    EXPECT_FALSE(store.HasKey("shop_save")) << "a new record reaches the store with the first change";
    // Booting again reads the state back from the store, which shows the reset did not live in
    // memory alone.
    Boot(); // and it stays reset
    EXPECT_EQ(Player().Level(), 1);
}

TEST_F(SettingsTest, SwitchesTheStoreRefusesKeepWorkingUntilQuitWithOneWarning)
{
    RefusingStore refusing;
    Boot();
    // Swapped in after the boot, so start-up uses the ordinary store and the three switches below
    // are what meets the refusals.
    Application::SetStore(&refusing);
    ASSERT_TRUE(Click("SettingsButton"));
    Seconds(0.5f);
    trace.Clear();
    ASSERT_TRUE(Click("SoundButton"));
    ASSERT_TRUE(Click("VibrateButton"));
    ASSERT_TRUE(Click("MusicButton"));
    EXPECT_EQ(State("SoundButton"), "OFF");
    EXPECT_EQ(State("VibrateButton"), "OFF");
    EXPECT_EQ(State("MusicButton"), "OFF");
    EXPECT_FALSE(audio.MusicAudible());
    // Each match adds 1 and other warnings add 0. Three switches are refused, yet the total has to
    // be 1.
    int warnings = 0;
    for (const std::string& w : LogLines("warning"))
        warnings += w.find("could not be stored") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // The refusing store is a local and dies with this body, so the fixture's store is put back
    // before that.
    Application::SetStore(&store);
}

TEST_F(SettingsTest, TheScreenAndItsConfirmationKeepTheLayoutRuleAtBothWindowShapes)
{
    // Two window shapes, each with and without the confirmation, make four passes; each boots
    // afresh through OpenSettings.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}})
    {
        for (bool confirming : {false, true})
        {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (confirming ? " confirming" : ""));
            OpenSettings(w, h);
            if (confirming)
            {
                ASSERT_TRUE(Click("ResetButton"));
            }
            Seconds(0.5f);
            OrderedJson dump = UISystem::DumpLayout(*world);
            OrderedJson own = OrderedJson::array();
            for (const auto& widget : dump["widgets"])
            {
                // rfind with position 0 is a prefix test, so a path that merely contains the
                // prefix further on is not picked up.
                const std::string path = widget["path"];
                // Under the confirmation's dim only the confirmation is judged.
                if (path.rfind(confirming ? "Settings/Confirm/" : "Settings/", 0) == 0) own.push_back(widget);
            }
            // An empty list would have no layout problems and pass; this makes sure there was
            // something to judge.
            ASSERT_GT(own.size(), 4u);
            dump["widgets"] = own;
            EXPECT_EQ(sq::test::JoinProblems(sq::test::LayoutProblems(dump)), "");
        }
    }
}
