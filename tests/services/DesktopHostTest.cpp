// The simulated host: advert panels and their answers, the UI-thread hand-off and toasts, the
// vibrator and its effects, and the rumble that plays them.

#include "platform/host/AdvertPanel.h"
#include "platform/host/Rumble.h"
#include "platform/host/SdlControllerRumble.h"
#include "platform/host/VibrationPlayer.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "tests/services/ServicesFixture.h"

#include <SDL.h>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
// Drives the simulated host at three depths: an AdvertPanel on its own, a DesktopHost through
// calls on its activity, and vibration down to a rumble motor. Advert answers and UI-thread tasks
// are held until the host is next pumped, so the tests make a call, check that nothing has come
// back, run Frames and only then look at the results. Those results are read from an AnswerProbe
// in the world, from the shared trace, or from a RecordingRumble in place of a motor. Frames
// advances at 60 a second, which the frame counts in the tests rely on. A test that needs other
// options replaces the host before it fetches any host object.
class AnswerProbe : public ComponentT<AnswerProbe>
{
public:
    static constexpr const char* TYPE = "AnswerProbe";
    std::vector<std::string> answers;
    void OnHostMessage(const std::string& method, const std::string& arg) override
    {
        // Method and argument are joined so that one string comparison covers both, as in
        // "ReceiveRewardFromAndroid:Reward".
        answers.push_back(method + ":" + arg);
    }
};

// Takes the place of a motor and writes each call down as text, so a test can compare the order,
// the strength and the length at once.
class RecordingRumble : public Rumble
{
public:
    std::vector<std::string> calls;
    bool Start(float strength, uint32_t ms) override
    {
        // Strength is turned back into the 0 to 255 amplitude it came from. It is rounded, not cut
        // off, because 120 / 255 as a float times 255 may land just below 120.
        calls.push_back("start " + std::to_string(int(std::lround(strength * 255))) + " " +
                        std::to_string(ms));
        return true;
    }
    // Recorded even when nothing is running, so a needless stop breaks an exact comparison.
    void Stop() override { calls.push_back("stop"); }
};

// ---- the panel on its own

struct PanelStep
{
    char op; // 'r' rewarded (text, seconds), 'p' plain (text, seconds), 's' step (seconds), 'c' close
    // Read by 'r' and 'p' only; the other two steps ignore it.
    const char* text;
    // The advert's length for 'r' and 'p', the time that passes for 's', and unused for 'c'.
    float seconds;
};
struct PanelCase
{
    // GoogleTest finds this through the argument's type and prints the name on a failure, not the
    // raw bytes of the struct.
    friend void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters and digits.
    const char* name;
    std::vector<PanelStep> steps;
    // The answers of all the steps together, in order. A step that gives none leaves no gap.
    std::vector<std::string> answers;
    bool visibleAtEnd;
};

class AdvertPanelTest : public ::testing::TestWithParam<PanelCase>
{
};

// Plays one row of the table on a fresh panel. Showing, stepping and closing can each return an
// answer, and they are all collected the same way.
TEST_P(AdvertPanelTest, AnswersAsAViewerWould)
{
    AdvertPanel panel;
    std::vector<std::string> answers;
    for (const PanelStep& s : GetParam().steps)
    {
        // Declared inside the loop so that it is empty at each step; otherwise an old answer would
        // be counted again after a step that gave none.
        std::optional<std::string> answer;
        switch (s.op)
        {
        case 'r':
            // An answer here belongs to the advert being pushed out, not to the new one: showing a
            // second rewarded advert returns REPLACED, and its own award comes from a later step.
            answer = panel.ShowRewarded(s.text, s.seconds);
            break;
        case 'p':
            answer = panel.ShowPlain(s.text, s.seconds);
            break;
        case 's':
            answer = panel.Step(s.seconds);
            break;
        case 'c':
            answer = panel.Close();
            break;
        }
        if (answer) answers.push_back(*answer);
    }
    EXPECT_EQ(answers, GetParam().answers);
    EXPECT_EQ(panel.Visible(), GetParam().visibleAtEnd);
}

// A step of NaN must be turned away before the subtraction, as it would make the time left NaN for
// good.
const float NaN = std::nanf("");
// In WatchedToTheEnd, 3 s less 1 and 1.5 leaves 0.5, and the step of 0.6 runs past the end and
// returns the award. NotYetOver stops with 0.1 s left and stays visible. AwardIsEchoed steps by
// exactly the advert's length, which already counts as watched. A plain advert gives no answer
// when it ends, but showing one over a rewarded advert still returns REPLACED for the latter.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvertPanelTest,
    ::testing::Values(
        PanelCase{"WatchedToTheEnd",
                  {{'r', "Reward", 3}, {'s', "", 1}, {'s', "", 1.5f}, {'s', "", 0.6f}},
                  {"Reward"},
                  false},
        PanelCase{"NotYetOver", {{'r', "Reward", 3}, {'s', "", 2.9f}}, {}, true},
        PanelCase{"AwardIsEchoed", {{'r', "BuyMoney", 1}, {'s', "", 1}}, {"BuyMoney"}, false},
        PanelCase{"ClosedEarly",
                  {{'r', "Reward", 3}, {'s', "", 1}, {'c', "", 0}},
                  {AdvertPanel::CLOSED_EARLY},
                  false},
        PanelCase{"ReplacedByRewarded",
                  {{'r', "Reward", 3}, {'r', "Reward", 3}, {'s', "", 3}},
                  {AdvertPanel::REPLACED, "Reward"},
                  false},
        PanelCase{"ReplacedByPlain",
                  {{'r', "Reward", 3}, {'p', "Interstitial advert", 1}},
                  {AdvertPanel::REPLACED},
                  true},
        PanelCase{
            "PlainNeedsNoAnswer", {{'p', "Native advert", 1.5f}, {'s', "", 2}, {'c', "", 0}}, {}, false},
        PanelCase{"ClosingNothing", {{'c', "", 0}, {'s', "", 1}}, {}, false},
        PanelCase{"BadStepsDoNotAdvance", {{'r', "Reward", 1}, {'s', "", NaN}, {'s', "", -5}}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdvertPanel, CountsDownInWholeSeconds)
{
    AdvertPanel panel;
    panel.ShowRewarded("Reward", 3);
    EXPECT_EQ(panel.CountdownSeconds(), 3);
    panel.Step(0.5f);
    // The time left is rounded up: 2.5 s reads as 3, and the 1.9 s after the next step reads as 2.
    // Zero is thus not shown while time remains.
    EXPECT_EQ(panel.CountdownSeconds(), 3);
    panel.Step(0.6f);
    EXPECT_EQ(panel.CountdownSeconds(), 2);
}

// ---- the host

class DesktopHostTest : public ServicesFixture
{
protected:
    // Host answers reach the probe through the object's name, so the name has to stay exactly this
    // one.
    AnswerProbe* Probe()
    {
        SceneObject* o = world.CreateObject("AdvertisingSystem");
        return o->AddComponent<AnswerProbe>();
    }
    // Without an activity the target is a null object, and the result is a failed call;
    // HostWithoutActivityServesNothing relies on that.
    HostResult Activity(const std::string& method, HostArgs args = {})
    {
        return host->Call(host->CurrentActivity(), method, args);
    }
};

struct ModeCase
{
    AdAnswerMode mode;
    // Written the way AnswerProbe joins them; the list is empty where no message may arrive.
    std::vector<std::string> answers;
};

// Serves both the failure output and the test names, so each result must be made of letters and
// digits only.
std::string ModeName(AdAnswerMode mode)
{
    switch (mode)
    {
    case AdAnswerMode::Reward:
        return "Reward";
    case AdAnswerMode::Fail:
        return "Fail";
    case AdAnswerMode::Silent:
        return "Silent";
    }
    // Reached only by a value outside the enum. As the switch has no default, a compiler that
    // checks enum switches can point out a newly added mode.
    return "Unknown";
}
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << ModeName(c.mode);
}

// Takes the parameter through WithParamInterface because the fixture is already a test class;
// TestWithParam would bring in a second Test base.
class HeadlessAnswerTest : public DesktopHostTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(HeadlessAnswerTest, TheModeDecidesAtTheNextPump)
{
    DesktopHostOptions options;
    options.answers = GetParam().mode;
    Start(options);
    AnswerProbe* probe = Probe();
    ASSERT_TRUE(Activity("ADShowReward", {std::string("Reward")}).ok);
    // The answer has to wait for the pump, so a caller is never re-entered from inside its own
    // request.
    EXPECT_TRUE(probe->answers.empty()) << "answered during the call";
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ADShowReward(Reward)"});
    // Two seconds, far more than the one pump needed, so a late or repeated answer would show up
    // as well.
    Frames(120);
    EXPECT_EQ(probe->answers, GetParam().answers);
    // The trace must agree with the probe: one message for each expected answer, and no entry at
    // all in Silent mode.
    EXPECT_EQ(trace.OfKind("hostmsg").size(), GetParam().answers.size());
    EXPECT_FALSE(host->Advert().Visible());
}

// Fail sends the same text as a viewer closing the panel early, so the receiver cannot tell the
// two apart.
INSTANTIATE_TEST_SUITE_P(
    Modes, HeadlessAnswerTest,
    ::testing::Values(ModeCase{AdAnswerMode::Reward, {"ReceiveRewardFromAndroid:Reward"}},
                      ModeCase{AdAnswerMode::Fail,
                               {std::string("ReceiveRewardFromAndroid:") + AdvertPanel::CLOSED_EARLY}},
                      ModeCase{AdAnswerMode::Silent, {}}),
    [](const auto& info) { return ModeName(info.param.mode); });

TEST(AdAnswerMode, ParsesTheThreeWordsOnly)
{
    // Starts at Reward and asks for "fail" first, so that each of the three successful parses has
    // to change the value to pass.
    AdAnswerMode mode = AdAnswerMode::Reward;
    EXPECT_TRUE(ParseAdAnswerMode("fail", mode));
    EXPECT_EQ(mode, AdAnswerMode::Fail);
    EXPECT_TRUE(ParseAdAnswerMode("silent", mode));
    EXPECT_EQ(mode, AdAnswerMode::Silent);
    EXPECT_TRUE(ParseAdAnswerMode("reward", mode));
    EXPECT_EQ(mode, AdAnswerMode::Reward);
    // Matching is exact: a capital letter, an extra letter or a trailing space is enough to be
    // refused.
    for (const char* bad : {"", "Reward", "rewards", "fail "})
        EXPECT_FALSE(ParseAdAnswerMode(bad, mode)) << bad;
}

TEST_F(DesktopHostTest, InteractiveAdvertCountsDownOrFailsWhenClosed)
{
    DesktopHostOptions options;
    options.interactive = true;
    options.rewardedSeconds = 3;
    Start(options);
    AnswerProbe* probe = Probe();

    Activity("ADShowReward", {std::string("Reward")});
    Frames(170); // 2.83 s
    EXPECT_TRUE(probe->answers.empty());
    EXPECT_EQ(host->Advert().Showing(), AdvertPanel::Kind::Rewarded);
    // 190 frames in all make 3.17 s, just past the 3 s set above.
    Frames(20);
    EXPECT_EQ(probe->answers, std::vector<std::string>{"ReceiveRewardFromAndroid:Reward"});

    // Emptied so that the single answer expected below can only come from the second advert.
    probe->answers.clear();
    Activity("ADShowReward", {std::string("Reward")});
    // One second of three, so the advert is still running when it is closed.
    Frames(60);
    host->CloseAdvert();
    // Closing only queues the answer; this frame delivers it.
    Frames(1);
    ASSERT_EQ(probe->answers.size(), 1u);
    EXPECT_NE(probe->answers[0].find("fail"), std::string::npos);
}

// ctest-labels: gl
TEST_F(DesktopHostTest, InAWindowTheOverlayShowsTheAdvertAndTheToast)
{
    DesktopHostOptions options;
    options.interactive = true;
    Start(options);
    AnswerProbe* probe = Probe();
    Frames(1);
    const std::string advert = std::string(DesktopHost::OVERLAY_NAME) + "/Canvas/Advert";
    // The second argument makes the search take in inactive objects. The panel is built ahead of
    // time and stays switched off until an advert runs.
    ASSERT_NE(world.FindByPath(advert, true), nullptr);
    EXPECT_FALSE(world.FindByPath(advert, true)->ActiveSelf());

    Activity("ADShowReward", {std::string("Reward")});
    Frames(1);
    SceneObject* panel = world.FindByPath(advert);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(world.FindByPath(advert + "/Label")->GetComponent<UIText>()->text, "Rewarded advert");
    // The options leave the advert's length at its default. With 3 s, one frame leaves 2.98 s,
    // which rounds up to 3.
    EXPECT_EQ(world.FindByPath(advert + "/Countdown")->GetComponent<UIText>()->text, "3");
    Frames(60);
    // After 61 frames 1.98 s are left, which rounds up to 2.
    EXPECT_EQ(world.FindByPath(advert + "/Countdown")->GetComponent<UIText>()->text, "2");
    // Closes through the button on the overlay, where the test above calls CloseAdvert directly;
    // both must end in the same kind of answer.
    EXPECT_TRUE(UISystem::ClickByPath(world, advert + "/Close"));
    Frames(1);
    ASSERT_EQ(probe->answers.size(), 1u);
    EXPECT_NE(probe->answers[0].find("fail"), std::string::npos);
    // The panel is switched off and not destroyed, so this pointer stays good and is used again
    // for the next advert.
    EXPECT_FALSE(panel->ActiveSelf());

    Activity("ADShowChaPing");
    Frames(1);
    EXPECT_EQ(world.FindByPath(advert + "/Label")->GetComponent<UIText>()->text, "Interstitial advert");
    EXPECT_EQ(world.FindByPath(advert + "/Countdown")->GetComponent<UIText>()->text, "");
    // With the frame before, 1.52 s have passed, by which time a plain advert has to go away with
    // nobody closing it.
    Frames(90);
    EXPECT_FALSE(panel->ActiveSelf());
    // Still the one answer from the closed rewarded advert: a plain advert ends without reporting
    // anything.
    EXPECT_EQ(probe->answers.size(), 1u);

    HostObject toastClass = host->FindClass(DesktopHost::TOAST_CLASS);
    // The task may capture by reference because the frame below runs it while these locals still
    // exist.
    Activity("runOnUiThread",
             {HostTask(
                 [&]
                 {
                     host->Call(host->CallStatic(toastClass, "makeText",
                                                 {host->CurrentActivity(), std::string("Hi"), int32_t(0)})
                                    .Object(),
                                "show", {});
                 })});
    // This one frame both runs the posted task and brings its toast onto the overlay.
    Frames(1);
    SceneObject* toast = world.FindByPath(std::string(DesktopHost::OVERLAY_NAME) + "/Canvas/Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->transform.Find("Text")->Owner()->GetComponent<UIText>()->text, "Hi");

    // A Single load clears out what belongs to the old scene, so the overlay must not be tied to
    // any scene.
    world.LoadScene("Home", LoadSceneMode::Single);
    Frames(2);
    EXPECT_NE(world.FindByPath(advert, true), nullptr) << "the overlay survives scene loads";
    // The overlay belongs to the host and has to go with it; the search below takes in inactive
    // objects, so merely hiding it would not pass.
    host.reset();
    Frames(1);
    EXPECT_EQ(world.FindByPath(advert, true), nullptr);
}

TEST_F(DesktopHostTest, HeadlessDrawsNothing)
{
    Activity("ADShowReward", {std::string("Reward")});
    Frames(2);
    // Inactive objects are searched too, so this shows that the overlay was not built at all, not
    // just that it is hidden.
    EXPECT_EQ(world.FindByPath(DesktopHost::OVERLAY_NAME, true), nullptr);
}

TEST_F(DesktopHostTest, EveryAdvertMethodShowsALabelledPanel)
{
    for (const char* method : {"ADShowKaiPing", "ADShowBanner", "ADShowNative", "ADShowNative_IntervalTime",
                               "ADShowNative_IntervalNumber", "ADShowChaPing", "ADShowQuit", "MoreExciting",
                               "ADShowMobileType", "YinSiZhengCe"})
    {
        EXPECT_TRUE(Activity(method).ok) << method;
        // No frame has run since the call: a plain panel goes up within the call itself, even
        // without a window.
        EXPECT_EQ(host->Advert().Showing(), AdvertPanel::Kind::Plain) << method;
        EXPECT_FALSE(host->Advert().Label().empty()) << method;
        // Closed each time so that the next method has to put up its own panel and cannot pass on
        // the one left by the last.
        host->CloseAdvert();
    }
    // One entry for each of the ten methods above; CloseAdvert is not a call on the activity and
    // adds none.
    EXPECT_EQ(trace.OfKind("host").size(), 10u);
    EXPECT_TRUE(host->PendingAnswers().empty());
}

TEST_F(DesktopHostTest, CallsTheHostCannotServeFailWithAReason)
{
    struct Bad
    {
        const char* method;
        HostArgs args;
    };
    // An unknown name, a missing argument, one of the wrong type and one too many all give the
    // same error, because a method is found by its name together with its arguments.
    for (const Bad& bad : {Bad{"ADShowMoreExciting", {}}, Bad{"ADShowReward", {}},
                           Bad{"ADShowReward", {int32_t(1)}}, Bad{"ADShowBanner", {std::string("x")}},
                           Bad{"getSystemService", {}}, Bad{"runOnUiThread", {std::string("x")}}})
    {
        HostResult r = Activity(bad.method, bad.args);
        EXPECT_FALSE(r.ok) << bad.method;
        EXPECT_NE(r.error.find("NoSuchMethodError"), std::string::npos) << r.error;
    }
    // Every call on the activity is recorded, served or not.
    EXPECT_EQ(trace.OfKind("host").size(), 6u);
    EXPECT_FALSE(host->Advert().Visible());
    // A handle that names no object must give a failed result, just as an unknown class does on
    // the next line.
    EXPECT_FALSE(host->Call(HostObject{9999}, "ADShowBanner", {}).ok);
    EXPECT_FALSE(host->NewObject("android.app.Nothing", {}).ok);
}

TEST_F(DesktopHostTest, HostWithoutActivityServesNothing)
{
    DesktopHostOptions options;
    options.activity = false;
    Start(options);
    EXPECT_FALSE(host->CurrentActivity());
    EXPECT_FALSE(Activity("ADShowBanner").ok);
    // Refused calls are recorded only when there is an activity to receive them; here there is
    // none, so the trace stays empty.
    EXPECT_TRUE(trace.OfKind("host").empty());
}

TEST_F(DesktopHostTest, UiThreadTasksRunInTheNextPumpAndToastsTakeTurns)
{
    DesktopHostOptions options;
    // Half a second is 30 frames, which the frame counts below are built on.
    options.toastSeconds = 0.5f;
    Start(options);
    HostObject toastClass = host->FindClass(DesktopHost::TOAST_CLASS);
    ASSERT_TRUE(toastClass);
    auto show = [&](const std::string& text)
    {
        // Class and text are captured by value, since the task runs in a later frame, when the
        // text parameter of this lambda is gone.
        return HostTask(
            [this, toastClass, text]
            {
                HostResult t =
                    host->CallStatic(toastClass, "makeText", {host->CurrentActivity(), text, int32_t(0)});
                ASSERT_TRUE(t.ok) << t.error;
                host->Call(t.Object(), "show", {});
                // The handle is given up right after show, while the toast still has to wait its
                // turn, so the host must hold on to the text by itself.
                host->Release(t.Object());
            });
    };
    // Counted after the class lookup, so that only the toasts could change the number.
    size_t objects = host->ObjectCount();
    ASSERT_TRUE(Activity("runOnUiThread", {show("first")}).ok);
    ASSERT_TRUE(Activity("runOnUiThread", {show("second")}).ok);
    EXPECT_TRUE(trace.OfKind("toast").empty()) << "ran on the calling thread";
    Frames(1);
    auto toasts = trace.OfKind("toast");
    // Both tasks run in the same frame and in the order they were posted; only the display of the
    // toasts is spread over time.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0]["text"], "first");
    EXPECT_EQ(toasts[1]["text"], "second");
    EXPECT_EQ(host->ObjectCount(), objects);
    Frames(1);
    EXPECT_EQ(host->ToastText(), "first");
    // The first toast's 30 frames are used up, so the second takes its place without being asked
    // for again.
    Frames(30);
    EXPECT_EQ(host->ToastText(), "second");
    Frames(31);
    EXPECT_EQ(host->ToastText(), "");
    // A toast needs a context; a null object in that place is refused.
    EXPECT_FALSE(host->CallStatic(toastClass, "makeText", {HostObject{}, std::string("x"), int32_t(0)}).ok);
}

TEST_F(DesktopHostTest, VibratorAndEffectsFollowTheSdkLevel)
{
    // The order matters: the host left by the last round has level 26, and the rest of the test
    // needs its effect class.
    for (int level : {25, 26})
    {
        DesktopHostOptions options;
        options.sdkLevel = level;
        Start(options);
        // Android has had VibrationEffect since API level 26, so a lookup below that level must
        // find nothing.
        EXPECT_EQ(bool(host->FindClass(DesktopHost::VIBRATION_EFFECT_CLASS)), level >= 26) << level;
    }
    HostObject vibrator = Activity("getSystemService", {std::string("vibrator")}).Object();
    ASSERT_TRUE(vibrator);
    EXPECT_FALSE(Activity("getSystemService", {std::string("camera")}).Object());
    HostObject effects = host->FindClass(DesktopHost::VIBRATION_EFFECT_CLASS);

    struct EffectCase
    {
        const char* method;
        HostArgs args;
        bool ok;
    };
    // A one-shot needs a length above zero and an amplitude of -1 or 1 to 255, so 0 and 256 are
    // refused. A waveform needs at least one entry, lists of equal length, no negative timing and
    // no amplitude above 255. Its repeat is -1 or an index into the list: with two entries 1 is
    // accepted and 2 is not. The form without amplitudes is accepted too.
    const std::vector<EffectCase> cases = {
        {"createOneShot", {int64_t(20), int32_t(40)}, true},
        {"createOneShot", {int64_t(20), int32_t(-1)}, true},
        {"createOneShot", {int64_t(0), int32_t(40)}, false},
        {"createOneShot", {int64_t(20), int32_t(0)}, false},
        {"createOneShot", {int64_t(20), int32_t(256)}, false},
        {"createOneShot", {std::string("20"), int32_t(40)}, false},
        {"createWaveform", {std::vector<int64_t>{0, 20}, std::vector<int32_t>{0, 255}, int32_t(-1)}, true},
        {"createWaveform", {std::vector<int64_t>{0, 20}, int32_t(1)}, true},
        {"createWaveform", {std::vector<int64_t>{0, 20}, std::vector<int32_t>{0}, int32_t(-1)}, false},
        {"createWaveform", {std::vector<int64_t>{0, -20}, std::vector<int32_t>{0, 9}, int32_t(-1)}, false},
        {"createWaveform", {std::vector<int64_t>{0, 20}, std::vector<int32_t>{0, 300}, int32_t(-1)}, false},
        {"createWaveform", {std::vector<int64_t>{0, 20}, std::vector<int32_t>{0, 9}, int32_t(2)}, false},
        {"createWaveform", {std::vector<int64_t>{}, std::vector<int32_t>{}, int32_t(-1)}, false},
    };
    size_t objects = host->ObjectCount();
    for (const EffectCase& c : cases)
    {
        HostResult r = host->CallStatic(effects, c.method, c.args);
        EXPECT_EQ(r.ok, c.ok) << c.method << " " << r.error;
        // A refused call must not hand out an object either, or the count below would grow.
        EXPECT_EQ(bool(r.Object()), c.ok);
        if (r.ok)
        {
            EXPECT_TRUE(host->Call(vibrator, "vibrate", {r.Object()}).ok);
            // No frame has run since vibrate, so the vibration must be able to go on without this
            // handle.
            host->Release(r.Object());
        }
    }
    EXPECT_EQ(host->ObjectCount(), objects) << "released effects are freed";
    // A bare pattern follows the same repeat rule as an effect: 5 lies outside its two entries.
    EXPECT_FALSE(host->Call(vibrator, "vibrate", {std::vector<int64_t>{0, 20}, int32_t(5)}).ok);
    EXPECT_TRUE(host->Call(vibrator, "cancel", {}).ok);
    for (const auto& e : trace.OfKind("haptic"))
        EXPECT_TRUE(e.contains("op"));
}

TEST_F(DesktopHostTest, NoVibratorServiceMeansNone)
{
    DesktopHostOptions options;
    options.vibrator = false;
    Start(options);
    HostResult r = Activity("getSystemService", {std::string("vibrator")});
    // A missing service is a successful call with a null object, so callers have to test the
    // object and not just ok.
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.Object());
}

// ---- vibration on a rumble motor

TEST(VibrationPlayer, PlaysSegmentsInRealTime)
{
    RecordingRumble rumble;
    VibrationPlayer player(&rumble);
    // The success waveform: pause, light, pause, heavy.
    player.Play({{0, 0}, {20, 40}, {20, 0}, {80, 255}}, -1);
    // The first segment takes no time, so Play passes straight to {20, 40} and starts the motor
    // before any Step, with no stop recorded for the empty pause.
    EXPECT_EQ(rumble.calls, std::vector<std::string>{"start 40 20"});
    // Six steps of 20.1 ms make 120.6 ms against 120 ms of segments. The small excess puts each
    // step just past a boundary: off after the first, heavy after the second, off again after the
    // sixth.
    for (int i = 0; i < 6; ++i)
        player.Step(0.0201f);
    EXPECT_EQ(rumble.calls, (std::vector<std::string>{"start 40 20", "stop", "start 255 80", "stop"}));
    EXPECT_FALSE(player.Playing());
}

TEST(VibrationPlayer, RepeatsUntilCancelledAndNeverSpins)
{
    RecordingRumble rumble;
    VibrationPlayer player(&rumble);
    // The repeat index of 1 leaves the opening 100 ms pause out of the loop, which then takes 20
    // ms a round.
    player.Play({{100, 0}, {10, 255}, {10, 0}}, 1);
    player.Step(60.0f); // a long stall must not loop without end
    EXPECT_TRUE(player.Playing());
    player.Cancel();
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(rumble.calls.back(), "stop");

    rumble.calls.clear();
    player.Play({{10, 255}, {0, 0}}, 1); // the repeated part takes no time: played once
    // A round of zero length would never use up the time that has passed, so the player must
    // finish here and not go back.
    player.Step(1.0f);
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(rumble.calls, (std::vector<std::string>{"start 255 10", "stop"}));
}

TEST_F(DesktopHostTest, VibrationsRumbleForTheirDurationAndStrength)
{
    RecordingRumble rumble;
    // Built by hand because the motor is passed to the constructor beside the options.
    host = std::make_unique<DesktopHost>(DesktopHostOptions{}, &rumble);
    // The bridge is given a plain pointer, so it has to be told whenever the host is replaced.
    HostBridge::SetCurrent(host.get());
    HostObject vibrator = Activity("getSystemService", {std::string("vibrator")}).Object();
    HostObject oneShot = host->CallStatic(host->FindClass(DesktopHost::VIBRATION_EFFECT_CLASS),
                                          "createOneShot", {int64_t(80), int32_t(120)})
                             .Object();
    host->Call(vibrator, "vibrate", {oneShot});
    // The motor starts within the call, and amplitude 120 comes through the 0 to 1 strength
    // unchanged.
    EXPECT_EQ(rumble.calls, std::vector<std::string>{"start 120 80"});
    // Six frames are 100 ms, enough to get past the effect's 80.
    Frames(6);
    EXPECT_EQ(rumble.calls.back(), "stop");
    host->Call(vibrator, "vibrate", {int64_t(40)});
    // The form that takes only a length has no amplitude and runs at full strength.
    EXPECT_EQ(rumble.calls.back(), "start 255 40");
}

// SDL's virtual game controllers stand in for hardware; the rumble is told to take only those of
// the test's own name, so a pad on the developer's desk changes nothing (and never shakes).
class SdlControllerRumbleTest : public ::testing::Test
{
protected:
    static constexpr const char* PAD = "Squishlane test pad";

    struct Pad
    {
        std::vector<std::string> calls;
        // SDL's device index, which shifts when an earlier pad goes; -1 once this one is detached.
        int index = -1;
    };

    // The outcome is kept for the tests to assert on, as a fatal assertion cannot be used in a
    // constructor.
    SdlControllerRumbleTest() { m_subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
    ~SdlControllerRumbleTest() override
    {
        // Highest index first, as each detach moves the later ones down.
        for (auto it = m_pads.rbegin(); it != m_pads.rend(); ++it)
            if ((*it)->index >= 0) Detach(**it);
        // SDL counts the starts of each subsystem, so only one that succeeded may be matched by a
        // quit.
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    Pad& Attach(const char* name)
    {
        auto pad = std::make_unique<Pad>();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        // SDL hands this address back on each rumble. The Pad lives on the heap, so it stays put
        // when the vector grows.
        desc.userdata = pad.get();
        // A lambda without captures turns into the plain function pointer SDL wants; the pad comes
        // in through user.
        desc.Rumble = [](void* user, Uint16 low, Uint16 high)
        {
            static_cast<Pad*>(user)->calls.push_back(std::to_string(low) + " " + std::to_string(high));
            return 0;
        };
        pad->index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(pad->index, 0) << SDL_GetError();
        m_pads.push_back(std::move(pad));
        // Detached pads stay in the vector, so the reference holds until the fixture is gone.
        return *m_pads.back();
    }
    void Detach(Pad& pad)
    {
        // Indices after the detached one move down by one.
        for (auto& other : m_pads)
            if (other->index > pad.index) --other->index;
        SDL_JoystickDetachVirtual(pad.index);
        pad.index = -1;
        // Brings SDL's view of its controllers up to date at once, as the fixture runs no event
        // loop to do it.
        SDL_GameControllerUpdate();
    }

    bool m_subsystem = false;
    std::vector<std::unique_ptr<Pad>> m_pads;
};

TEST_F(SdlControllerRumbleTest, RumblesTheNamedControllerAtTheAskedStrength)
{
    ASSERT_TRUE(m_subsystem) << SDL_GetError();
    // Attached first so that a rumble which simply took the first controller would pick this one
    // and be caught.
    Pad& other = Attach("Some other pad");
    SdlControllerRumble rumble(PAD);
    EXPECT_FALSE(rumble.Start(0.5f, 100)) << "no controller of that name yet";

    Pad& pad = Attach(PAD);
    ASSERT_TRUE(rumble.Start(0.5f, 100)) << "a controller plugged in later is found";
    // 0.5 * 65535 is 32767.5, cut to 32767 and sent to both the low and the high motor.
    EXPECT_EQ(pad.calls, std::vector<std::string>{"32767 32767"});
    rumble.Start(2.0f, 100);
    EXPECT_EQ(pad.calls.back(), "65535 65535") << "strength is capped at full";
    rumble.Stop();
    EXPECT_EQ(pad.calls.back(), "0 0");
    EXPECT_TRUE(other.calls.empty());

    Detach(pad);
    EXPECT_FALSE(rumble.Start(0.5f, 100)) << "an unplugged controller is let go";
    // Stopping with no controller left must do nothing, and above all must not fall back on the
    // other pad.
    rumble.Stop();
    EXPECT_TRUE(other.calls.empty());
}

TEST_F(SdlControllerRumbleTest, WithoutANameAnyControllerWillDo)
{
    ASSERT_TRUE(m_subsystem) << SDL_GetError();
    // Makes sure there is at least one controller to find, whatever is plugged into the machine.
    Attach(PAD);
    SdlControllerRumble rumble;
    // Strength zero: should a real pad come first, it is asked for nothing it would feel.
    EXPECT_TRUE(rumble.Start(0.0f, 50));
    rumble.Stop();
}
} // namespace
