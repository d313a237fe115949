// Haptics through the host bridge: the gate, the SDK branches and the calls each feedback kind
// makes on the simulated host's vibrator.

#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "services/Example.h"
#include "tests/services/ServicesFixture.h"

#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
// Follows haptic feedback from a Taptic call down to what the simulated vibrator is asked to do.
// Each test sets up a host, asks for feedback and reads the "haptic" entries of the trace, which
// Calls turns into short strings that can be compared whole. Two switches, tapticOn and the stored
// VibrateOn, must both be on for anything to happen, and the SDK level then decides between built
// effects and bare vibrations. The level is read from the host's system description and kept, so
// the host has to be in place before the first feedback. The calls are made within the feedback
// itself, so no frames are needed except where the demo screen is tested.
class CountingHost : public DesktopHost
{
public:
    using DesktopHost::DesktopHost;
    int osReads = 0;
    std::string OperatingSystem() override
    {
        // Counts the read and then gives the real answer, so the level is parsed as usual.
        ++osReads;
        return DesktopHost::OperatingSystem();
    }
};

class HapticsTest : public ServicesFixture
{
protected:
    // Has to come before the feedback under test, as the level is read once and then kept.
    void AtLevel(int level)
    {
        DesktopHostOptions options;
        options.sdkLevel = level;
        Start(options);
    }
    // The haptic calls in a short form: "vibrate 80", "vibrate [0,40] -1", "createOneShot 20 40".
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("haptic"))
        {
            std::string s = e["op"];
            // The fixed order of fields makes the text independent of how the JSON is stored, and
            // fields an entry lacks are skipped. An effect of oneShot with amplitudes [40] and
            // repeat -1 thus always lists them in that order.
            for (const char* field :
                 {"effect", "ms", "amplitude", "pattern", "timings", "amplitudes", "repeat"})
                if (e.contains(field))
                {
                    s += ' ';
                    // Strings are taken as they are because dump would add quotes; dump writes
                    // lists without spaces, as in [0,40].
                    s += e[field].is_string() ? e[field].get<std::string>() : e[field].dump();
                }
            out.push_back(s);
        }
        return out;
    }
};

struct FeedbackCase
{
    friend void PrintTo(const FeedbackCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    // A plain function pointer is enough, since each kind is a function without arguments or an
    // object.
    void (*feedback)();
    int level;
    std::vector<std::string> calls;
};

class FeedbackTest : public HapticsTest, public ::testing::WithParamInterface<FeedbackCase>
{
};

TEST_P(FeedbackTest, EachKindMakesItsVibratorCalls)
{
    AtLevel(GetParam().level);
    GetParam().feedback();
    EXPECT_EQ(Calls(), GetParam().calls);
}

// From level 26 on, the patterned kinds make two calls: one builds the effect, the next plays it.
// At 25 the same timings go straight to the vibrator and the amplitudes are lost, so Success keeps
// [0,20,20,80] but not [0,40,0,255]. The patterns are put together from light (20 ms at 40),
// medium (40 ms at 120) and heavy (80 ms at 255) pulses. Vibrate makes the same bare call at both
// levels.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FeedbackTest,
    ::testing::Values(
        FeedbackCase{
            "Selection26", Taptic::Selection, 26, {"createOneShot 20 40", "vibrate oneShot [20] [40] -1"}},
        FeedbackCase{"Light29", Taptic::Light, 29, {"createOneShot 20 40", "vibrate oneShot [20] [40] -1"}},
        FeedbackCase{
            "Medium29", Taptic::Medium, 29, {"createOneShot 40 120", "vibrate oneShot [40] [120] -1"}},
        FeedbackCase{"Heavy29", Taptic::Heavy, 29, {"createOneShot 80 255", "vibrate oneShot [80] [255] -1"}},
        FeedbackCase{
            "Success26",
            Taptic::Success,
            26,
            {"createWaveform [0,20,20,80] [0,40,0,255] -1", "vibrate waveform [0,20,20,80] [0,40,0,255] -1"}},
        FeedbackCase{"Warning29",
                     Taptic::Warning,
                     29,
                     {"createWaveform [0,80,20,40] [0,255,0,120] -1",
                      "vibrate waveform [0,80,20,40] [0,255,0,120] -1"}},
        FeedbackCase{"Failure29",
                     Taptic::Failure,
                     29,
                     {"createWaveform [0,40,20,40,20,80,20,20] [0,120,0,120,0,255,0,40] -1",
                      "vibrate waveform [0,40,20,40,20,80,20,20] [0,120,0,120,0,255,0,40] -1"}},
        FeedbackCase{"Vibrate29", Taptic::Vibrate, 29, {"vibrate 40"}},
        FeedbackCase{"Default29", Taptic::Default, 29, {"default 400"}},
        FeedbackCase{"Selection25", Taptic::Selection, 25, {"vibrate 20"}},
        FeedbackCase{"Heavy25", Taptic::Heavy, 25, {"vibrate 80"}},
        FeedbackCase{"Success25", Taptic::Success, 25, {"vibrate [0,20,20,80] -1"}},
        FeedbackCase{"Failure25", Taptic::Failure, 25, {"vibrate [0,40,20,40,20,80,20,20] -1"}},
        FeedbackCase{"Vibrate25", Taptic::Vibrate, 25, {"vibrate 40"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HapticsTest, TheGateAndTheUserSettingSilenceEverything)
{
    for (auto feedback : {Taptic::Selection, Taptic::Light, Taptic::Medium, Taptic::Heavy, Taptic::Success,
                          Taptic::Warning, Taptic::Failure, Taptic::Vibrate, Taptic::Default})
    {
        // Each switch is turned off while the other is on, so either one alone has to be enough to
        // silence the feedback.
        Taptic::tapticOn = false;
        feedback();
        Taptic::tapticOn = true;
        store.SetInt("VibrateOn", 0);
        feedback();
        // Put back on so that the next round tests tapticOn by itself.
        store.SetInt("VibrateOn", 1);
    }
    EXPECT_TRUE(trace.OfKind("haptic").empty());
    EXPECT_TRUE(trace.OfKind("host").empty()) << "not even the vibrator is looked up";
    // With both switches on the same call does vibrate, which shows that the silence above came
    // from the switches.
    Taptic::Success();
    EXPECT_FALSE(trace.OfKind("haptic").empty());
}

TEST_F(HapticsTest, TheLevelIsReadOnceFromTheDescription)
{
    DesktopHostOptions options;
    options.sdkLevel = 29;
    auto counting = std::make_unique<CountingHost>(options);
    // Taken before the move, which leaves the smart pointer empty; the counter can only be reached
    // through this type.
    CountingHost* raw = counting.get();
    host = std::move(counting);
    HostBridge::SetCurrent(raw);
    EXPECT_EQ(AndroidTaptic::AndroidSDKVersion(), 29);
    Taptic::Heavy();
    EXPECT_EQ(AndroidTaptic::AndroidSDKVersion(), 29);
    // Two direct questions and one feedback needed the level, yet the description was read a
    // single time.
    EXPECT_EQ(raw->osReads, 1);
}

TEST(AndroidTaptic, ParsesTheLevelAfterTheFirstDash)
{
    struct ParseCase
    {
        const char* description;
        int level;
    };
    // The results fit a reading of at most three characters after the first dash: "29 " gives 29,
    // " 9 " gives 9, and 99999 is cut to 999. Anything that is not a plain number there, such as
    // "2x9" or "-29", gives 0, which counts as no known level.
    for (const ParseCase& c :
         {ParseCase{"Android OS 10 / API-29 (QKQ1.190910.002/V12.0.5.0.QFKMIXM)", 29},
          ParseCase{"Android OS 7.1.2 / API-25 (N2G47H/4108925)", 25},
          ParseCase{"Android OS 14 / API-34 (UP1A.231005.007)", 34}, ParseCase{"API-100", 100},
          ParseCase{"API- 9 x", 9}, ParseCase{"API-9", 9},
          ParseCase{"Android OS 8.0.0-r4 / API-26", 0}, // the first dash is not the API's
          ParseCase{"no level here", 0}, ParseCase{"API-", 0}, ParseCase{"API-2x9", 0},
          ParseCase{"API--29", 0}, ParseCase{"API-99999", 999}})
        EXPECT_EQ(AndroidTaptic::ParseSDKVersion(c.description), c.level) << c.description;
    // The host's own description has to survive the same parser, with levels of one, two and three
    // digits.
    for (int level : {9, 25, 26, 29, 100})
    {
        DesktopHostOptions options;
        options.sdkLevel = level;
        DesktopHost host(options);
        EXPECT_EQ(AndroidTaptic::ParseSDKVersion(host.OperatingSystem()), level) << host.OperatingSystem();
    }
}

TEST_F(HapticsTest, NoVibratorNoVibrationAndNoFailure)
{
    DesktopHostOptions options;
    options.vibrator = false;
    Start(options);
    // One kind for each route to the vibrator: a one-shot, a waveform and a bare vibration.
    Taptic::Heavy();
    Taptic::Failure();
    Taptic::Vibrate();
    EXPECT_TRUE(trace.OfKind("haptic").empty());

    // Here even the object that would be asked for the vibrator is missing.
    DesktopHostOptions noActivity;
    noActivity.activity = false;
    Start(noActivity);
    Taptic::Success();
    EXPECT_TRUE(trace.OfKind("haptic").empty());
    // With no host at all there is nothing to record, so the two calls only have to return without
    // crashing.
    HostBridge::SetCurrent(nullptr);
    Taptic::Success();
    Taptic::Default();
}

TEST_F(HapticsTest, BuiltEffectsDoNotPileUpOnTheHost)
{
    // Played once before counting, so that whatever is kept after the first use is already in the
    // number.
    Taptic::Light();
    size_t objects = host->ObjectCount();
    // Two effects a round make 200; a single one left behind would raise the count.
    for (int i = 0; i < 100; ++i)
    {
        Taptic::Light();
        Taptic::Success();
    }
    EXPECT_EQ(host->ObjectCount(), objects);
}
TEST_F(HapticsTest, TheDemoPlaysEachKindAndTogglesHaptics)
{
    SceneObject* canvas = world.CreateObject("Demo");
    canvas->AddComponent<UICanvas>();
    auto* demo = canvas->AddComponent<Example>();
    auto child = [&](const std::string& name)
    {
        SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&canvas->transform, false);
        o->AddComponent<UIRect>();
        return o;
    };
    // The object's name tells the demo which kind its button plays, and "nonsense" stands for a
    // name it does not know.
    for (const char* kind : {"success", "heavy", "nonsense"})
        demo->buttons.push_back(child(kind)->AddComponent<UIButton>());
    SceneObject* toggle = child("Toggle");
    demo->toggle = toggle->AddComponent<UIButton>();
    demo->toggleImage = toggle->AddComponent<UIPicture>();
    demo->toggleText = child("ToggleText")->AddComponent<UIText>();
    // The demo needs a frame to set up its label and colour and to connect the buttons.
    Frames(1);
    EXPECT_EQ(demo->toggleText->text, "TURN OFF");
    EXPECT_EQ(demo->toggleImage->color, demo->onColor);

    EXPECT_TRUE(UISystem::ClickByPath(world, "Demo/success"));
    EXPECT_TRUE(UISystem::ClickByPath(world, "Demo/heavy"));
    // The click itself succeeds because the button exists, but it adds nothing to the four calls
    // expected below.
    EXPECT_TRUE(UISystem::ClickByPath(world, "Demo/nonsense"));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"createWaveform [0,20,20,80] [0,40,0,255] -1",
                                                 "vibrate waveform [0,20,20,80] [0,40,0,255] -1",
                                                 "createOneShot 80 255", "vibrate oneShot [80] [255] -1"}));

    // Cleared so that the checks below see only what the toggle causes.
    trace.Clear();
    EXPECT_TRUE(UISystem::ClickByPath(world, "Demo/Toggle"));
    EXPECT_FALSE(Taptic::tapticOn);
    EXPECT_EQ(demo->toggleText->text, "TURN ON");
    EXPECT_EQ(demo->toggleImage->color, demo->offColor);
    EXPECT_TRUE(Calls().empty()) << "the selection tick comes after haptics went off";
    EXPECT_TRUE(UISystem::ClickByPath(world, "Demo/Toggle"));
    EXPECT_TRUE(Taptic::tapticOn);
    // The switch is changed before the tick is played, so turning haptics on can be felt while
    // turning them off cannot.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"createOneShot 20 40", "vibrate oneShot [20] [40] -1"}));
}
} // namespace
