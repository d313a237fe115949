// The advert facade and policy: the bridge calls, the rewarded exchange through the host-message
// channel, the reward dialog, interstitial pacing, and the settings choice at start-up.

#include "platform/resources/Resources.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "profile/Profile.h"
#include "services/AdEmpty.h"
#include "services/AdvertisingSystem.h"
#include "services/CountryLookup.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/ScratchDir.h"

#include <functional>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
class AdsTest : public ServicesFixture
{
protected:
    // Points resources at a scratch directory, so a settings asset exists only where a test writes
    // one.
    AdsTest() { world.resources().SetRoot(assets.Path()); }

    // The facade as the scene data builds it, dialog and buttons included.
    AdEmpty* MakeFacade(const std::string& name = "AdvertisingSystem")
    {
        SceneObject* root = world.CreateObject(name);
        SceneObject* canvas = world.CreateObject("CustomCanvas");
        canvas->transform.SetParent(&root->transform, false);
        SceneObject* panel = world.CreateObject("Panel");
        panel->transform.SetParent(&canvas->transform, false);
        SceneObject* dialog = world.CreateObject("RewardDialog");
        dialog->transform.SetParent(&panel->transform, false);
        for (const char* button : {"Button_Yes", "Button_No"})
        {
            SceneObject* b = world.CreateObject(button);
            b->transform.SetParent(&dialog->transform, false);
            b->AddComponent<UIRect>();
            b->AddComponent<UIButton>();
        }
        root->AddComponent<UICanvas>();
        dialog->SetActive(false);
        // Added last, so the dialog and its two buttons are in place, and the dialog hidden, when
        // the component wakes.
        return root->AddComponent<AdEmpty>();
    }
    // The file name has to match the one the adverts code asks for; under another spelling the
    // test would silently get the fallback settings.
    void WriteAsset(const std::string& json) { WriteFileBytes(assets / "Adsseting.json", json); }
    std::vector<std::string> AnalyticsNames() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("analytics"))
            out.push_back(e["name"]);
        return out;
    }
    // The message is addressed by object name, so it reaches the facade only if MakeFacade was
    // called with its default name.
    void Answer(const std::string& text)
    {
        world.SendHostMessage("AdvertisingSystem", "ReceiveRewardFromAndroid", text);
    }

    ScratchDir assets;
};

struct BridgeCase
{
    const char* name;
    std::function<void()> call;
    const char* logLine; // null: none
    const char* hostCall;
};

// Rows pair a call with the two texts it leaves, which are not always alike: a reward is logged
// with a colon but reaches the host in brackets, quitting logs nothing, and MoreExciting drops its
// prefix at the host. Lambdas are used where a call needs an argument or the facade instance,
// which is then looked up when the row runs.
std::vector<BridgeCase> BridgeCases()
{
    using A = AdvertisingSystem;
    return {
        {"KaiPing", A::ADShowKaiPing, "ADShowKaiPing", "ADShowKaiPing"},
        {"Banner", A::ADShowBanner, "ADShowBanner", "ADShowBanner"},
        {"Reward", [] { A::ADShowReward("Reward"); }, "ADShowReward:Reward", "ADShowReward(Reward)"},
        {"Native", A::ADShowNative, "ADShowNative", "ADShowNative"},
        {"NativeTime", A::ADShowNative_IntervalTime, "ADShowNative_IntervalTime",
         "ADShowNative_IntervalTime"},
        {"NativeNumber", A::ADShowNative_IntervalNumber, "ADShowNative_IntervalNumber",
         "ADShowNative_IntervalNumber"},
        {"ChaPing", A::ADShowChaPing, "ADShowChaPing", "ADShowChaPing"},
        {"Quit", A::ADShowQuit, nullptr, "ADShowQuit"},
        {"MoreExciting", A::ADShowMoreExciting, "ADShowMoreExciting", "MoreExciting"},
        {"MobileType", A::ADShowMobileType, "ADShowMobileType", "ADShowMobileType"},
        {"Privacy", A::YinSiZhengCe, "YinSiZhengCe", "YinSiZhengCe"},
        // The facade's instance operations and static twins forward to the same calls.
        {"FacadeNative", [] { AdEmpty::Instance->ADShowNative(); }, "ADShowNative", "ADShowNative"},
        {"FacadeReward", [] { AdEmpty::Instance->ADShowReward("BuyMoney"); }, "ADShowReward:BuyMoney",
         "ADShowReward(BuyMoney)"},
        {"FacadeMore", [] { AdEmpty::Instance->ADShowMoreExciting(); }, "ADShowMoreExciting", "MoreExciting"},
        {"StaticQuit", AdEmpty::ADShowQuit_Static, nullptr, "ADShowQuit"},
        {"StaticChaPing", AdEmpty::ADShowChaPing_Static, "ADShowChaPing", "ADShowChaPing"},
        {"StaticPrivacy", AdEmpty::YinSiZhengCe_Static, "YinSiZhengCe", "YinSiZhengCe"},
    };
}

TEST_F(AdsTest, EachBridgeCallLogsItsLineAndCallsItsHostMethod)
{
    // The rows that go through AdEmpty::Instance need a live facade.
    MakeFacade();
    for (const BridgeCase& c : BridgeCases())
    {
        trace.Clear();
        c.call();
        // The whole list is compared, so a second host call would fail as surely as a missing one.
        EXPECT_EQ(HostMethods(), std::vector<std::string>{c.hostCall}) << c.name;
        EXPECT_EQ(LogLines(), c.logLine ? std::vector<std::string>{c.logLine} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(AdsTest, BridgeFailuresAreSwallowed)
{
    // Two ways to fail: no host at all, then a host without an activity. Neither may throw into
    // the game, and the log line is written even when nobody receives the call.
    HostBridge::SetCurrent(nullptr);
    AdvertisingSystem::ADShowReward("Reward");
    EXPECT_TRUE(Logged("ADShowReward:Reward"));
    DesktopHostOptions noActivity;
    noActivity.activity = false;
    Start(noActivity);
    AdvertisingSystem::ADShowBanner();
    EXPECT_TRUE(HostMethods().empty());
}

struct ExchangeCase
{
    // Makes the test framework print the case by name instead of dumping its bytes.
    friend void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    int requests;                     // rewarded requests before the answers
    std::vector<std::string> answers; // delivered in order
    std::vector<int> calls;           // calls of each request's callback
};

class RewardExchangeTest : public AdsTest, public ::testing::WithParamInterface<ExchangeCase>
{
};

TEST_P(RewardExchangeTest, OnlyAnExactRewardGrantsThePendingAction)
{
    MakeFacade();
    Ads* ads = Ads::Instance();
    const ExchangeCase& c = GetParam();
    // One counter per request, so the result tells which callback ran and not merely how many did.
    std::vector<int> calls(c.requests, 0);
    for (int i = 0; i < c.requests; ++i)
        ads->ShowRewardedAd(
            [&calls, i](bool watched)
            {
                EXPECT_TRUE(watched);
                ++calls[i];
            },
            "");
    for (const std::string& answer : c.answers)
    {
        // Time is stopped again before each answer, so the check after it shows that this very
        // answer, granted or refused, set it running.
        world.time.timeScale = 0.0f;
        Answer(answer);
        EXPECT_EQ(world.time.timeScale, 1.0f) << "after " << answer;
    }
    EXPECT_EQ(calls, c.calls);
}

// Two examples: with two requests and one "Reward", the second request has taken the place of the
// first, giving {0, 1}. In Failures, seven near misses such as a trailing space or another case
// leave the count at 0, as the comparison is exact. A failed answer does not discard the request,
// so a later "Reward" still grants it once.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewardExchangeTest,
    ::testing::Values(
        ExchangeCase{"NothingPending", 0, {"Reward"}, {}}, ExchangeCase{"Watched", 1, {"Reward"}, {1}},
        ExchangeCase{"SecondRequestReplacesFirst", 2, {"Reward"}, {0, 1}},
        ExchangeCase{"SecondAnswerGrantsNothing", 1, {"Reward", "Reward"}, {1}},
        ExchangeCase{
            "Failures", 1, {"fail", "Reward ", "Rewardx", "reward", "REWARD", "", "Rewardfail"}, {0}},
        ExchangeCase{"FailureKeepsThePendingAction", 1, {"fail: closed", "Reward"}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, RewardedAdvertThroughTheSimulatedHost)
{
    for (AdAnswerMode mode : {AdAnswerMode::Reward, AdAnswerMode::Fail, AdAnswerMode::Silent})
    {
        DesktopHostOptions options;
        options.answers = mode;
        Start(options);
        MakeFacade();
        int granted = 0;
        Ads::Instance()->ShowRewardedAd([&](bool) { ++granted; }, "coin_in_shop");
        Frames(3);
        EXPECT_EQ(granted, mode == AdAnswerMode::Reward ? 1 : 0);
        // A failed advert still sends a message back; silence is the mode that sends none.
        EXPECT_EQ(trace.OfKind("hostmsg").size(), mode == AdAnswerMode::Silent ? 0u : 1u);
        // The facade has to go before the next round, because a second one destroys itself while
        // the first lives.
        world.Destroy(AdEmpty::Instance->Object());
        Frames(1);
        trace.Clear();
    }
}

TEST_F(AdsTest, WithoutAFacadeNothingIsRequested)
{
    // No facade is made in this test, so the request ends before it reaches the host and the
    // callback is not run.
    int granted = 0;
    Ads::Instance()->ShowRewardedAd([&](bool) { ++granted; }, "");
    Frames(3);
    EXPECT_TRUE(HostMethods().empty());
    EXPECT_EQ(granted, 0);
}

TEST_F(AdsTest, OneFacadeLivesAndItsStartSilencesTheLog)
{
    AdEmpty* first = MakeFacade();
    EXPECT_EQ(AdEmpty::Instance.Get(), first);
    // Moved out of the gameplay scene, so it survives a change of scenes.
    EXPECT_EQ(first->Object()->GetScene(), world.DontDestroyScene());
    AdEmpty* second = MakeFacade("AdEmpty2");
    EXPECT_TRUE(second->Object()->Destroyed());
    EXPECT_EQ(AdEmpty::Instance.Get(), first);
    // Two lines per facade in order of creation: the first takes the instance, the second finds it
    // taken and destroys itself.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"awake()...", "赋值自身instance", "awake()...", "销毁自身"}));

    // Waking leaves the log on; the facade's start, which runs with the first frame, turns it off.
    EXPECT_TRUE(Log::Enabled());
    Frames(1);
    EXPECT_FALSE(Log::Enabled());
    trace.Clear();
    AdvertisingSystem::ADShowBanner();
    EXPECT_TRUE(Logged("ADShowBanner")) << "the trace keeps log lines";
    // KeepOn wins over the facade's silence. It is taken back below so that later tests begin with
    // the usual behaviour.
    Log::KeepOn(true);
    EXPECT_TRUE(Log::Enabled());
    Log::KeepOn(false);
}

TEST_F(AdsTest, RewardDialogButtonsAndLoop)
{
    AdEmpty* facade = MakeFacade();
    SceneObject* dialog = facade->RewardDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name, "RewardDialog");
    // A second request returns the same object.
    EXPECT_EQ(facade->RewardDialog(), dialog);

    // The loop stays quiet in the first build scene.
    world.LoadScene("Main", LoadSceneMode::Single);
    Frames(2);
    ASSERT_EQ(world.ActiveScene()->Name(), "Main");
    // In Main the call neither counts nor shows anything, so the count below starts from zero in
    // Gameplay.
    facade->LoopShowRewardDialog();
    EXPECT_EQ(facade->timeCount, 0.0f);
    EXPECT_FALSE(dialog->ActiveSelf());
    world.LoadScene("Gameplay", LoadSceneMode::Single);
    Frames(2);
    ASSERT_NE(world.ActiveScene()->Name(), "Main");

    trace.Clear();
    // The dialog shows on each call, while the native advert waits for the ninth: calls 1 to 8
    // leave the host list empty.
    for (int call = 1; call <= 9; ++call)
    {
        facade->LoopShowRewardDialog();
        EXPECT_TRUE(dialog->ActiveSelf());
        EXPECT_EQ(HostMethods().size(), call < 9 ? 0u : 1u) << "call " << call;
    }
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ADShowNative"});

    trace.Clear();
    const std::string path = "AdvertisingSystem/" + std::string(AdEmpty::REWARD_DIALOG_PATH);
    // Declining hides the dialog and asks for an interstitial in place of the rewarded advert.
    EXPECT_TRUE(UISystem::ClickByPath(world, path + "/Button_No"));
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ADShowChaPing"});

    // The No button hid the dialog, and a hidden button cannot be clicked.
    dialog->SetActive(true);
    trace.Clear();
    int granted = 0;
    Ads::Instance()->ShowRewardedAd([&](bool) { ++granted; }, "");
    // The policy's own request is answered here, so nothing is pending when Yes is clicked.
    // Without this the dialog's answer would grant it and the final count would not show the
    // difference.
    host->Pump(world, 0.0f); // the simulated viewer watches it: granted
    Frames(1);
    EXPECT_TRUE(UISystem::ClickByPath(world, path + "/Button_Yes"));
    // Time stops as soon as the advert is asked for and stays stopped until the host answers two
    // lines of frames later.
    EXPECT_EQ(world.time.timeScale, 0.0f);
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_EQ(HostMethods().back(), "ADShowReward(BuyMoney)");
    Frames(2);
    // The host answers the dialog's advert with its own award: game time resumes, nothing is granted.
    EXPECT_EQ(world.time.timeScale, 1.0f);
    EXPECT_EQ(granted, 1);
}

TEST_F(AdsTest, InterstitialsSkipVipPlayersAndArePaced)
{
    MakeFacade();
    Ads* ads = Ads::Instance();
    ads->Init();
    ASSERT_TRUE(ads->initialized);

    // With VIP set no host call is made, and the refusal leaves a line at error level.
    Profile::Instance()->SetVIP(true);
    trace.Clear();
    ads->ShowInterstitial("none");
    EXPECT_TRUE(HostMethods().empty());
    ASSERT_FALSE(trace.OfKind("log").empty());
    EXPECT_EQ(trace.OfKind("log").back()["msg"], "vastrel VIP");
    EXPECT_EQ(trace.OfKind("log").back()["level"], "error");

    // VIP no longer stands in the way, so what refuses this call is the pacing that began at
    // start-up.
    Profile::Instance()->SetVIP(false);
    ads->ShowInterstitial("none");
    EXPECT_TRUE(HostMethods().empty()) << "too soon after start-up";
    // The interval is in seconds and a frame is 1/60 s, so this runs one frame past it.
    Frames(ads->InterstitialIntervalTime * 60 + 1);
    ads->ShowInterstitial("none");
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ADShowChaPing"});
    ads->ShowInterstitial("none");
    EXPECT_EQ(HostMethods().size(), 1u);

    // An interstitial asked for elsewhere (a won run) counts too.
    Frames(ads->InterstitialIntervalTime * 60 + 1);
    AdEmpty::Instance->ADShowChaPing();
    ads->ShowInterstitial("none");
    // One from the paced call earlier and one from the facade just now; the policy's call adds
    // none, because the facade's advert restarted the interval.
    EXPECT_EQ(HostMethods().size(), 2u);
}

TEST_F(AdsTest, InitChoosesTheSettingsOnceWithoutALookupAddress)
{
    WriteAsset(R"({"googleRewardUnitIdAndroid":"real-reward","debug":true,"testDeviceIds":["a","b"]})");
    Ads* ads = Ads::Instance();
    ads->Init();
    EXPECT_TRUE(ads->initialized);
    ASSERT_TRUE(ads->adsSetting);
    EXPECT_EQ(ads->adsSetting->googleRewardUnitIdAndroid, "real-reward");
    // The asset leaves this field out, so it must keep the default of a freshly built AdsSetting.
    EXPECT_EQ(ads->adsSetting->googleInterstitialUnitIdAndroid, AdsSetting{}.googleInterstitialUnitIdAndroid);
    EXPECT_TRUE(ads->adsSetting->debug);
    EXPECT_EQ(ads->adsSetting->testDeviceIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Ads::UserCountryCode.Value(), "");
    // The event for falling back to test settings is absent, as the asset was usable.
    EXPECT_TRUE(AnalyticsNames().empty());
}

TEST_F(AdsTest, MissingOrBadAssetMeansTestSettings)
{
    // The first entry writes no file. The others are a wrong type for a flag, a number among the
    // ids, an array where an object is expected, and JSON cut short.
    for (const char* asset : {"", R"({"debug":"yes"})", R"({"testDeviceIds":[1]})", "[]", "{"})
    {
        // A process of its own for each asset.
        World fresh;
        fresh.MakeCurrent();
        fresh.CreateScene("Gameplay");
        fresh.resources().SetRoot(assets.Path());
        // Store and host are set again for the fresh world, so Init runs against the fixture's
        // own.
        Application::SetStore(&store);
        HostBridge::SetCurrent(host.get());
        // Removes the previous round's file, which the entry without an asset would otherwise
        // read.
        std::filesystem::remove(assets / "Adsseting.json");
        if (*asset) WriteAsset(asset);
        trace.Clear();
        Ads* ads = Ads::Instance();
        ads->Init();
        // The second call must change nothing: the analytics event is expected once for the two.
        ads->Init();
        EXPECT_EQ(AnalyticsNames(), std::vector<std::string>{"use_test_ads_"}) << asset;
        ASSERT_TRUE(ads->adsSetting);
        EXPECT_EQ(ads->adsSetting->googleRewardUnitIdAndroid, "ca-app-pub-3940256099942544/5224354917");
    }
    // The last fresh world is gone, so the fixture's world becomes the current one again before
    // teardown.
    world.MakeCurrent();
}
} // namespace

TEST_F(AdsTest, AnUnansweredRewardedAdvertTimesOutAsAFailureAndTimeResumes)
{
    for (AdAnswerMode mode : {AdAnswerMode::Silent, AdAnswerMode::Reward})
    {
        DesktopHostOptions options;
        options.answers = mode;
        Start(options);
        AdEmpty* facade = MakeFacade();
        // Two seconds are 120 frames, short enough to step through. Game time stands still
        // meanwhile, so the wait has to be measured in time that ignores timeScale.
        facade->rewardAnswerTimeout = 2.0f;
        facade->Btn_Yes(); // the dialog's advert stops game time until the answer
        EXPECT_EQ(world.time.timeScale, 0.0f);
        EXPECT_TRUE(facade->AwaitingAnswer());
        Frames(60);
        if (mode == AdAnswerMode::Silent)
        {
            EXPECT_EQ(world.time.timeScale, 0.0f) << "one second in, still waiting";
            // 60 and 70 frames make 130, about 2.17 s, which is past the timeout.
            Frames(70);
        }
        EXPECT_EQ(world.time.timeScale, 1.0f);
        EXPECT_FALSE(facade->AwaitingAnswer());
        size_t timeouts = 0;
        for (const auto& line : LogLines())
            timeouts += line.find("no answer from the host") != std::string::npos;
        // A rewarded answer must also cancel the wait; a timeout line in that mode would mean it
        // kept running.
        EXPECT_EQ(timeouts, mode == AdAnswerMode::Silent ? 1u : 0u);
        // A rewarded advert through the policy times out the same way and grants nothing.
        int granted = 0;
        Ads::Instance()->ShowRewardedAd([&](bool) { ++granted; }, "");
        // The same 130 frames in one stretch: long enough for the timeout in silent mode, and for
        // the grant in reward mode.
        Frames(130);
        EXPECT_FALSE(facade->AwaitingAnswer());
        EXPECT_EQ(granted, mode == AdAnswerMode::Reward ? 1 : 0);
        world.Destroy(AdEmpty::Instance->Object());
        Frames(1);
        trace.Clear();
    }
}
