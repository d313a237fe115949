// The JNI host against a real Java VM: the host contract the desktop host keeps, then what only a
// language boundary can get wrong (text, exceptions, threads, references).

#include "platform/host/jni/JniHost.h"

#include "platform/host/jni/JniText.h"
#include "platform/trace/Trace.h"
#include "services/Utils.h"
#include "tests/jni/JvmEnvironment.h"
#include "tests/support/HostContract.h"

#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
// The word the activity's setAnswerMode expects. The switch has no default, so a compiler can
// point out an enumerator added later; the final return only serves a value outside the three.
const char* ModeWord(AdAnswerMode mode)
{
    switch (mode)
    {
    case AdAnswerMode::Reward:
        return "reward";
    case AdAnswerMode::Fail:
        return "fail";
    case AdAnswerMode::Silent:
        return "silent";
    }
    return "reward";
}

// Gives the contract cases a JniHost with an activity of its own, so an answer mode set for one
// case does not reach the next. The Java VM must be running before one is built.
class JniHarness : public hostcontract::Harness
{
public:
    explicit JniHarness(AdAnswerMode mode = AdAnswerMode::Reward)
    {
        JNIEnv* env = jvmtest::Env();
        jobject activity = jvmtest::NewStandInActivity(env);
        host = std::make_unique<JniHost>(jvmtest::Vm(), activity);
        // The host has to keep a reference of its own: the next line already calls the activity
        // after this local one is gone.
        env->DeleteLocalRef(activity);
        host->Call(host->CurrentActivity(), "setAnswerMode", {std::string(ModeWord(mode))});
    }
    HostBridge& Host() override { return *host; }
    // Waits for the Java side first and pumps afterwards. The other way round, an answer still on
    // its way would miss this frame and stay queued.
    void Settle(World& world) override
    {
        HostResult idle = host->Call(host->CurrentActivity(), "awaitIdle", {});
        EXPECT_TRUE(idle.ok) << idle.error;
        host->Pump(world, 1.0f / 60.0f);
    }
    // A failed call fails the test, and a result that is not text gives an empty string.
    std::string Text(const std::string& method, HostArgs args = {})
    {
        HostResult r = host->Call(host->CurrentActivity(), method, args);
        EXPECT_TRUE(r.ok) << method << ": " << r.error;
        const std::string* s = std::get_if<std::string>(&r.value);
        return s ? *s : std::string();
    }

    std::unique_ptr<JniHost> host;
};

class JniHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping leaves the harness empty. TearDown still runs then, and resetting an empty
        // pointer does nothing.
        if (!jvmtest::Vm()) GTEST_SKIP() << "the Java VM could not be started";
        world.MakeCurrent();
        world.CreateScene("Gameplay");
        harness = std::make_unique<JniHarness>();
        HostBridge::SetCurrent(harness->host.get());
        // Throws away what start-up printed, so a later look at the output sees only what the test
        // itself caused.
        jvmtest::TakeVmOutput();
    }
    void TearDown() override
    {
        // The global pointer is withdrawn before the host it points to is destroyed.
        HostBridge::SetCurrent(nullptr);
        harness.reset();
    }
    JniHost& Host() { return *harness->host; }

    TraceCapture trace;
    World world;
    std::unique_ptr<JniHarness> harness;
};

class JniHostContract : public ::testing::TestWithParam<hostcontract::Case>
{
};
} // namespace

TEST_P(JniHostContract, Holds)
{
    if (!jvmtest::Vm()) GTEST_SKIP() << "the Java VM could not be started";
    // The contract receives a factory rather than a harness, because each case chooses the answer
    // mode.
    hostcontract::Run(GetParam(), [](AdAnswerMode mode) { return std::make_unique<JniHarness>(mode); });
}

INSTANTIATE_TEST_SUITE_P(Cases, JniHostContract, ::testing::ValuesIn(hostcontract::Cases()),
                         hostcontract::Name);

// The length 15 is given because a plain literal would end at the NUL. The literal is split after
// \x9F, since a hex escape runs on over hex digits and would swallow the e.
TEST_F(JniHostTest, TextCrossesBothWaysWithNulsAndEveryPlane)
{
    // Two-byte, three-byte and four-byte characters around an embedded NUL.
    const std::string text("Gr\xC3\xBC\xC3\x9F"
                           "e\0\xE6\xBC\xA2\xF0\x9F\x98\x80",
                           15);
    EXPECT_EQ(harness->Text("echo", {text}), text);
    // Seven characters of one unit each, the NUL among them, and two units for the emoji make 9.
    HostResult length = Host().Call(Host().CurrentActivity(), "length", {text});
    ASSERT_TRUE(length.ok) << length.error;
    EXPECT_EQ(std::get<int32_t>(length.value), 9)
        << "the NUL reached Java, and the emoji is two UTF-16 units";
    EXPECT_EQ(harness->Text("greeting"), text) << "Java's text arrives as UTF-8, NUL included";
    EXPECT_EQ(harness->Text("echo", {std::string("bad \xFF byte")}), "bad \xEF\xBF\xBD byte")
        << "bytes that are not UTF-8 reach Java as U+FFFD";
}

TEST(JniText, ConvertsLikeTheStandardSaysAndReplacesWhatIsBroken)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // A broken sequence gives one U+FFFD for each of its bytes, not one for the whole: the two
    // bytes of the truncated case give two, the four past the last plane give four.
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"supplementary", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"overlong nul", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"truncated", "\xE6\xBC", u"\uFFFD\uFFFD"},
        {"past the last plane", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jni::Utf16FromUtf8(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(jni::Utf8FromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(jni::Utf8FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD")
        << "an unpaired surrogate";
    // Only the unpaired unit is replaced, and the conversion carries on with the x after it.
    EXPECT_EQ(jni::Utf8FromUtf16(std::u16string(1, char16_t(0xDC00)) + u"x"), "\xEF\xBF\xBDx");
}

TEST_F(JniHostTest, AJavaExceptionIsCaughtClearedAndLoggedOnceNamingTheMethod)
{
    HostResult r = Host().Call(Host().CurrentActivity(), "fail", {std::string("the advert network is down")});
    EXPECT_FALSE(r.ok);
    // The form Throwable.toString gives: class name, colon, message.
    EXPECT_EQ(r.error, "java.lang.IllegalStateException: the advert network is down");
    auto errors = trace.OfKind("log");
    int named = 0;
    for (const auto& e : errors)
        if (e["level"] == "error" && e["msg"].get<std::string>().find("fail") != std::string::npos) ++named;
    EXPECT_EQ(named, 1);
    EXPECT_EQ(harness->Text("echo", {std::string("still here")}), "still here")
        << "the exception was cleared";
    // The VM runs with its JNI checks on and prints a warning when a call is made with an
    // exception pending.
    EXPECT_EQ(jvmtest::TakeVmOutput().find("WARNING"), std::string::npos);
}

TEST_F(JniHostTest, AnAnswerFromAJavaThreadIsHandledOnTheNextGameFrame)
{
    auto* probe = world.CreateObject("AdvertisingSystem")->AddComponent<hostcontract::AnswerProbe>();
    // Building the harness already called the activity. Clearing makes the record at index 0 the
    // call below.
    trace.Clear();
    ASSERT_TRUE(Host().Call(Host().CurrentActivity(), "ADShowReward", {std::string("Reward")}).ok);
    ASSERT_EQ(trace.OfKind("host").at(0)["method"], "ADShowReward") << "activity calls are in the trace";
    // Once the Java side is idle the answer has been queued, so the checks that follow do not race
    // with its thread.
    ASSERT_TRUE(Host().Call(Host().CurrentActivity(), "awaitIdle", {}).ok);
    EXPECT_EQ(harness->Text("answeredOnThread"), "advert-callback");
    EXPECT_EQ(Host().PendingAnswers(), 1u) << "queued, not delivered on the Java thread";
    EXPECT_TRUE(probe->answers.empty());
    Host().Pump(world, 1.0f / 60.0f);
    ASSERT_EQ(probe->answers, std::vector<std::string>{"ReceiveRewardFromAndroid:Reward"});
    // The receiver ran on the thread that called Pump, which is this one.
    EXPECT_EQ(probe->threads[0], std::this_thread::get_id());
    EXPECT_EQ(trace.OfKind("hostmsg").size(), 1u);
}

TEST_F(JniHostTest, TheGamesToastRunsOnTheActivitysUiThread)
{
    // The state is static, so it is reset here and again at the end to keep one test's plugin out
    // of another.
    vastrel::Utils::Reset();
    vastrel::Utils::Toast("Need more key");
    ASSERT_TRUE(vastrel::Utils::PluginReady);
    harness->Settle(world);
    JNIEnv* env = jvmtest::Env();
    jclass toast = env->FindClass("android/widget/Toast");
    ASSERT_TRUE(toast);
    // Asks the Java class directly, without the host, so the result does not depend on the code
    // under test.
    auto read = [&](const char* name)
    {
        jmethodID m = env->GetStaticMethodID(toast, name, "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(toast, m));
        std::string out = jni::FromJavaString(env, s);
        env->DeleteLocalRef(s);
        return out;
    };
    EXPECT_EQ(read("lastShown"), "Need more key");
    EXPECT_EQ(read("shownOnThread"), "ui-thread");
    env->DeleteLocalRef(toast);
    vastrel::Utils::Reset();
}

TEST_F(JniHostTest, LocalReferencesAreReleasedAndObjectsFreedOnRelease)
{
    // The harness already holds objects, so the loop is measured against this number and not
    // against zero.
    size_t held = Host().ObjectCount();
    // Enough rounds for a local reference leaked in each to exceed the capacity the VM checks,
    // which it reports as a warning.
    for (int i = 0; i < 2000; ++i)
    {
        HostObject vibrator =
            Host().Call(Host().CurrentActivity(), "getSystemService", {std::string("vibrator")}).Object();
        ASSERT_TRUE(vibrator);
        // The pattern crosses as an array of Java longs, and -1 is Android's value for not
        // repeating.
        ASSERT_TRUE(Host().Call(vibrator, "vibrate", {std::vector<int64_t>{0, 5, 5}, int32_t(-1)}).ok);
        Host().Release(vibrator);
    }
    EXPECT_EQ(Host().ObjectCount(), held);
    std::string vm = jvmtest::TakeVmOutput();
    EXPECT_EQ(vm.find("WARNING"), std::string::npos) << vm.substr(0, 2000);

    // A local reference left behind would keep the object alive after the game let it go.
    HostObject token = Host().Call(Host().CurrentActivity(), "token", {}).Object();
    ASSERT_TRUE(token);
    // Asked before and after the release: a Java side that always answered true would fail here.
    HostResult kept = Host().Call(Host().CurrentActivity(), "tokenCollected", {});
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_FALSE(std::get<bool>(kept.value)) << "the handle holds it";
    Host().Release(token);
    HostResult freed = Host().Call(Host().CurrentActivity(), "tokenCollected", {});
    ASSERT_TRUE(freed.ok) << freed.error;
    EXPECT_TRUE(std::get<bool>(freed.value)) << "nothing else holds it once released";
}

TEST_F(JniHostTest, OpensAnAddressThroughTheActivity)
{
    // The query and the escaped space must arrive as they are, neither decoded nor escaped a
    // second time.
    const std::string address = "https://example.org/store/apps/details?id=com.example.game%20x";
    EXPECT_TRUE(Host().OpenAddress(address));
    EXPECT_EQ(harness->Text("opened"), address);
}

TEST_F(JniHostTest, AnswersAfterTheHostStoppedListeningAreDropped)
{
    harness.reset();
    HostBridge::SetCurrent(nullptr);
    JNIEnv* env = jvmtest::Env();
    jclass bridge = env->FindClass("com/squishlane/host/NativeBridge");
    ASSERT_TRUE(bridge);
    jmethodID answer =
        env->GetStaticMethodID(bridge, "answer", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    jmethodID attached = env->GetStaticMethodID(bridge, "attached", "()Z");
    // Destroying the host is enough to detach the bridge.
    EXPECT_FALSE(env->CallStaticBooleanMethod(bridge, attached));
    jstring text = jni::NewJavaString(env, "Reward");
    // Java can still call in once the host is gone. The answer is dropped, and no exception may
    // come back to the caller.
    env->CallStaticVoidMethod(bridge, answer, text, text, text);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(bridge);
}

// Does not use the fixture, so it also runs where no VM can be started.
TEST(JniHostWithoutVm, FailsEveryCallWithOneError)
{
    World world;
    world.MakeCurrent();
    TraceCapture trace;
    JniHost host(nullptr, nullptr);
    EXPECT_FALSE(host.Ready());
    EXPECT_FALSE(host.CurrentActivity());
    // A handle that no host gave out: the call must fail before anything uses it.
    EXPECT_FALSE(host.Call(HostObject{1}, "ADShowBanner", {}).ok);
    EXPECT_FALSE(host.FindClass(DesktopHost::TOAST_CLASS));
    // Several requests failed above, yet the lack of a VM is logged once and not for each of them.
    EXPECT_EQ(trace.OfKind("log").size(), 1u);
}
