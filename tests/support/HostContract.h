/*
 * Runs a table of named cases against any HostBridge, so that each implementation gives the same
 * answers. For each case Run builds a world, asks the factory for a harness whose adverts answer
 * in the case's mode, makes its host the current one and calls the check. The checks make their
 * calls through the bridge and expect a refusal to come back as a result with a reason. Tasks and
 * advert answers arrive after the call that asked for them, so a check has to call Settle before
 * it looks for their effect.
 */
#pragma once
// The contract every host bridge keeps: the same calls give the same answers whether the activity
// is simulated (the desktop host) or a Java object behind JNI. Each suite that has a host runs the
// whole table through its own harness.

#include "platform/host/DesktopHost.h"
#include "platform/host/HostBridge.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hostcontract
{
using namespace sq;

// A host under test and what it takes for its own threads to finish what they were given.
class Harness
{
public:
    virtual ~Harness() = default;
    // The harness keeps ownership; the reference must stay valid for as long as the harness lives,
    // because Run makes it the current host.
    virtual HostBridge& Host() = 0;
    // Lets the host finish the work handed to it (its UI thread, its advert callbacks), then
    // runs one game frame's pump.
    virtual void Settle(World& world) = 0;
};
using Factory = std::function<std::unique_ptr<Harness>(AdAnswerMode)>;

// Where the rewarded advert's answer goes; records it with the thread it arrived on.
class AnswerProbe : public ComponentT<AnswerProbe>
{
public:
    static constexpr const char* TYPE = "HostContractProbe";
    std::vector<std::string> answers;
    std::vector<std::thread::id> threads;
    void OnHostMessage(const std::string& method, const std::string& arg) override
    {
        // Method and argument are joined, so one comparison checks both, as in
        // "ReceiveRewardFromAndroid:Reward".
        answers.push_back(method + ":" + arg);
        // Pushed together with the answer: the same index in both lists belongs to one message.
        threads.push_back(std::this_thread::get_id());
    }
};

struct Case
{
    const char* name;
    AdAnswerMode mode;
    std::function<void(Harness&, World&)> check;
    // Found by GoogleTest when it prints a parameter; without it a failure would show the raw
    // bytes of the struct.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

inline HostResult Activity(HostBridge& host, const std::string& method, HostArgs args = {})
{
    // Asks for the activity on each call instead of holding a handle, so it also works after a
    // check has tried to release the activity.
    return host.Call(host.CurrentActivity(), method, args);
}

inline void Fails(const HostResult& r, const char* what)
{
    // Both are expectations and not assertions: a call wrongly accepted is reported and the rest
    // of the case still runs.
    EXPECT_FALSE(r.ok) << what;
    EXPECT_FALSE(r.error.empty()) << what << ": a failure says why";
}

inline void Rewarded(Harness& h, World& world, AdAnswerMode mode)
{
    // The probe is never handed to the host. The answer reaches it through the object's name, so
    // the name must stay as the hosts know it.
    AnswerProbe* probe = world.CreateObject("AdvertisingSystem")->AddComponent<AnswerProbe>();
    ASSERT_TRUE(Activity(h.Host(), "ADShowReward", {std::string("Reward")}).ok);
    EXPECT_TRUE(probe->answers.empty()) << "answered inside the call";
    h.Settle(world);
    // The second round gives a late or repeated answer the chance to arrive, so the checks for
    // none or exactly one mean something.
    h.Settle(world);
    if (mode == AdAnswerMode::Silent)
    {
        EXPECT_TRUE(probe->answers.empty());
        return;
    }
    ASSERT_EQ(probe->answers.size(), 1u);
    // A reward must match to the letter, while a failure only has to contain "fail".
    if (mode == AdAnswerMode::Reward)
        EXPECT_EQ(probe->answers[0], "ReceiveRewardFromAndroid:Reward");
    else
        EXPECT_NE(probe->answers[0].find("fail"), std::string::npos) << probe->answers[0];
    // A host may get its answer on another thread but must carry it over: the check runs on the
    // thread that plays the game thread here.
    EXPECT_EQ(probe->threads[0], std::this_thread::get_id()) << "answers are handled on the game thread";
}

inline std::vector<Case> Cases()
{
    return {
        {"ActivityAndClasses", AdAnswerMode::Reward,
         [](Harness& h, World&)
         {
             HostBridge& host = h.Host();
             EXPECT_TRUE(host.CurrentActivity());
             HostObject toast = host.FindClass(DesktopHost::TOAST_CLASS);
             EXPECT_TRUE(toast);
             EXPECT_EQ(host.FindClass(DesktopHost::TOAST_CLASS), toast) << "a class is one handle";
             EXPECT_TRUE(host.FindClass(DesktopHost::VIBRATION_EFFECT_CLASS));
             // An unknown class gives an empty handle, which the caller tests as false.
             EXPECT_FALSE(host.FindClass("com.example.NoSuchClass"));
             // Each harness has to present itself as API level 29, in this form of the text.
             EXPECT_NE(host.OperatingSystem().find(" / API-29"), std::string::npos) << host.OperatingSystem();
         }},
        {"AdvertMethodsTakeTheirArguments", AdAnswerMode::Silent,
         [](Harness& h, World&)
         {
             for (const char* method :
                  {"ADShowKaiPing", "ADShowBanner", "ADShowNative", "ADShowNative_IntervalTime",
                   "ADShowNative_IntervalNumber", "ADShowChaPing", "ADShowQuit", "MoreExciting",
                   "ADShowMobileType", "YinSiZhengCe"})
             {
                 HostResult r = Activity(h.Host(), method);
                 EXPECT_TRUE(r.ok) << method << ": " << r.error;
                 // The same method with one argument too many must fail: the arguments are part of
                 // finding the method, as in Java.
                 Fails(Activity(h.Host(), method, {std::string("extra")}), method);
             }
             EXPECT_TRUE(Activity(h.Host(), "ADShowReward", {std::string("Reward")}).ok);
             Fails(Activity(h.Host(), "ADShowReward"), "the rewarded advert without its award");
             Fails(Activity(h.Host(), "ADShowNothing"), "an unknown method");
         }},
        {"VibratorService", AdAnswerMode::Reward,
         [](Harness& h, World&)
         {
             HostBridge& host = h.Host();
             HostResult none = Activity(host, "getSystemService", {std::string("no-such-service")});
             // An unknown service is not a failed call: it succeeds and returns no object, as
             // Android returns null. Callers need to test the object as well as ok.
             EXPECT_TRUE(none.ok) << none.error;
             EXPECT_FALSE(none.Object());
             HostObject vibrator = Activity(host, "getSystemService", {std::string("vibrator")}).Object();
             ASSERT_TRUE(vibrator);
             HostResult has = host.Call(vibrator, "hasVibrator", {});
             // Asserted first, because std::get throws if the result holds no bool.
             ASSERT_TRUE(has.ok) << has.error;
             EXPECT_EQ(std::get<bool>(has.value), true);
             // The argument types choose the form of vibrate: one duration in milliseconds, or a
             // pattern with a repeat index. The pattern {0, 10, 20} waits 0 ms, vibrates for 10 ms
             // and pauses for 20 ms; -1 means no repeat.
             EXPECT_TRUE(host.Call(vibrator, "vibrate", {int64_t(50)}).ok);
             EXPECT_TRUE(host.Call(vibrator, "vibrate", {int32_t(50)}).ok)
                 << "an int goes where a long is taken";
             EXPECT_TRUE(host.Call(vibrator, "vibrate", {std::vector<int64_t>{0, 10, 20}, int32_t(-1)}).ok);
             Fails(host.Call(vibrator, "vibrate", {std::vector<int64_t>{}, int32_t(-1)}), "an empty pattern");
             Fails(host.Call(vibrator, "vibrate", {std::string("hard")}), "a text where a duration goes");
             EXPECT_TRUE(host.Call(vibrator, "cancel", {}).ok);
             host.Release(vibrator);
         }},
        {"VibrationEffects", AdAnswerMode::Reward,
         [](Harness& h, World&)
         {
             HostBridge& host = h.Host();
             HostObject effects = host.FindClass(DesktopHost::VIBRATION_EFFECT_CLASS);
             ASSERT_TRUE(effects);
             HostObject oneShot =
                 host.CallStatic(effects, "createOneShot", {int64_t(100), int32_t(255)}).Object();
             EXPECT_TRUE(oneShot);
             Fails(host.CallStatic(effects, "createOneShot", {int64_t(0), int32_t(255)}), "no duration");
             Fails(host.CallStatic(effects, "createOneShot", {int64_t(100), int32_t(0)}), "no strength");
             HostObject wave =
                 host.CallStatic(effects, "createWaveform",
                                 {std::vector<int64_t>{0, 10}, std::vector<int32_t>{0, 255}, int32_t(-1)})
                     .Object();
             EXPECT_TRUE(wave);
             Fails(host.CallStatic(effects, "createWaveform",
                                   {std::vector<int64_t>{0, 10}, std::vector<int32_t>{0}, int32_t(-1)}),
                   "lengths that differ");
             // This form takes no strengths. Two entries have the indexes 0 and 1, so 2 is the
             // first repeat index out of range.
             Fails(host.CallStatic(effects, "createWaveform", {std::vector<int64_t>{0, 10}, int32_t(2)}),
                   "a repeat past the end");
             HostObject vibrator = Activity(host, "getSystemService", {std::string("vibrator")}).Object();
             ASSERT_TRUE(vibrator);
             EXPECT_TRUE(host.Call(vibrator, "vibrate", {oneShot}).ok);
             EXPECT_TRUE(host.Call(vibrator, "vibrate", {wave}).ok);
             // A default HostObject stands for Java's null.
             Fails(host.Call(vibrator, "vibrate", {HostObject{}}), "no effect");
             host.Release(oneShot);
             // The same handle worked a few lines above, so the refusal comes from the release.
             // The wave is still held at this point, and each handle is released by the check that
             // obtained it.
             Fails(host.Call(vibrator, "vibrate", {oneShot}), "a released effect");
             host.Release(wave);
             host.Release(vibrator);
         }},
        {"PluginAndToast", AdAnswerMode::Reward,
         [](Harness& h, World&)
         {
             HostBridge& host = h.Host();
             HostObject plugin = host.NewObject(DesktopHost::UTILS_PLUGIN_CLASS, {}).Object();
             ASSERT_TRUE(plugin);
             EXPECT_TRUE(host.Call(plugin, "SetActivity", {host.CurrentActivity()}).ok);
             Fails(host.Call(plugin, "SetActivity", {}), "SetActivity without the activity");
             Fails(host.NewObject("com.example.NoSuchClass", {}), "a missing class");
             // This class exists, unlike the one before, so what is refused is making it without
             // arguments; toasts come from makeText below.
             Fails(host.NewObject(DesktopHost::TOAST_CLASS, {}), "a class made only by its factory");
             HostObject toasts = host.FindClass(DesktopHost::TOAST_CLASS);
             HostObject toast = host.CallStatic(toasts, "makeText",
                                                {host.CurrentActivity(), std::string("hello"), int32_t(0)})
                                    .Object();
             ASSERT_TRUE(toast);
             EXPECT_TRUE(host.Call(toast, "show", {}).ok);
             Fails(host.CallStatic(toasts, "makeText", {HostObject{}, std::string("x"), int32_t(0)}),
                   "a toast without the activity");
             host.Release(toast);
             host.Release(plugin);
         }},
        {"UiThreadTasks", AdAnswerMode::Reward,
         [](Harness& h, World& world)
         {
             HostBridge& host = h.Host();
             // Shared and atomic: the task may be copied and may run on the host's own UI thread,
             // and a late run must still find its counters after this check has returned.
             auto ran = std::make_shared<std::atomic<int>>(0);
             auto shown = std::make_shared<std::atomic<bool>>(false);
             HostObject toasts = host.FindClass(DesktopHost::TOAST_CLASS);
             HostObject activity = host.CurrentActivity();
             // Capturing host itself by value would mean copying the bridge, so the task carries a
             // pointer.
             HostBridge* bridge = &host;
             HostTask task = [bridge, toasts, activity, ran, shown]
             {
                 HostResult t = bridge->CallStatic(toasts, "makeText",
                                                   {activity, std::string("from the task"), int32_t(0)});
                 if (t.Object()) *shown = bridge->Call(t.Object(), "show", {}).ok;
                 bridge->Release(t.Object());
                 // Counted last, so a count of 2 means that both runs got to their end.
                 ++*ran;
             };
             EXPECT_TRUE(Activity(host, "runOnUiThread", {task}).ok);
             EXPECT_TRUE(Activity(host, "runOnUiThread", {task}).ok);
             Fails(Activity(host, "runOnUiThread"), "runOnUiThread without a task");
             // One round is enough for tasks: Settle lets the UI thread finish what it was given
             // before it returns.
             h.Settle(world);
             EXPECT_EQ(ran->load(), 2);
             EXPECT_TRUE(shown->load());
         }},
        {"ReleaseKeepsWhatIsPermanent", AdAnswerMode::Reward,
         [](Harness& h, World&)
         {
             HostBridge& host = h.Host();
             // A handle the host never gave out; releasing it must be ignored.
             host.Release(HostObject{987654321});
             // The activity and found classes are shared by all callers, so releasing them must
             // not drop them. The two expectations below use both again.
             host.Release(host.CurrentActivity());
             host.Release(host.FindClass(DesktopHost::TOAST_CLASS));
             EXPECT_TRUE(Activity(host, "ADShowBanner").ok) << "the activity outlives a release";
             EXPECT_TRUE(host.FindClass(DesktopHost::TOAST_CLASS));
             // A call on the empty handle comes back as a failure with a reason.
             Fails(host.Call(HostObject{}, "show", {}), "a call on none");
         }},
        {"RewardAnswered", AdAnswerMode::Reward,
         [](Harness& h, World& world) { Rewarded(h, world, AdAnswerMode::Reward); }},
        {"FailureAnswered", AdAnswerMode::Fail,
         [](Harness& h, World& world) { Rewarded(h, world, AdAnswerMode::Fail); }},
        {"SilentHostNeverAnswers", AdAnswerMode::Silent,
         [](Harness& h, World& world) { Rewarded(h, world, AdAnswerMode::Silent); }},
    };
}

// Runs one case against a fresh host from `make`, in a fresh world.
inline void Run(const Case& c, const Factory& make)
{
    World world;
    world.MakeCurrent();
    world.CreateScene("Gameplay");
    // Made after the world and therefore destroyed before it, so the host never outlives the world
    // it was pumped with.
    std::unique_ptr<Harness> harness = make(c.mode);
    ASSERT_TRUE(harness);
    HostBridge::SetCurrent(&harness->Host());
    c.check(*harness, world);
    // The host dies with the harness at the end of this function, so the current pointer is
    // cleared first. A failed assertion inside the check returns from the check alone, so this
    // line still runs.
    HostBridge::SetCurrent(nullptr);
}

inline std::string Name(const ::testing::TestParamInfo<Case>& info)
{
    // Becomes part of the test's name, so each case name must be unique and made of letters and
    // digits.
    return info.param.name;
}
} // namespace hostcontract
