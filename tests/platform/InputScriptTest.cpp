/*
 * Loads JSON input scripts into an InputScript, feeds them to an InputState frame by frame, and
 * checks the edges, callbacks, log events and timeouts that come out. Text goes in through
 * LoadFile or LoadText, which either fill the action list or leave it empty with an error.
 * Handlers, clock and ready check are set before the first Feed that needs them. Feed then applies
 * what is due: pointer and key actions change the InputState, while clicks and host calls go to
 * the handlers. The replay test calls BeginFrame ahead of each Feed so that edges belong to a
 * single frame.
 */
#include "platform/input/InputScript.h"

#include "platform/input/InputState.h"
#include "platform/trace/Trace.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

using namespace sq;

namespace
{
// Returns the path in the same string form that LoadFile is given, so a test can look for it word
// for word at the start of an error.
std::string WriteTemp(const ScratchDir& dir, const std::string& name, const std::string& text)
{
    WriteFileBytes(dir / name, text);
    return (dir / name).string();
}
} // namespace

TEST(InputScript, ReplaysAGoodFileFrameByFrame)
{
    // Out of order on purpose, and two actions on frame 12 whose order must survive the sort.
    ScratchDir dir;
    // Sorted by frame the entries run 10, 11, 12, 14, 20, 30, 40, 41. The 40 at the head and the
    // 20 ahead of 14 are what make a sort necessary.
    const std::string path = WriteTemp(dir, "good.json", R"([
        {"f":40,"host":"ReceiveRewardFromAndroid","arg":"Reward"},
        {"f":10,"pointer":"down","x":0.5,"y":0.25},
        {"f":11,"pointer":"move","x":0.75,"y":0.25},
        {"f":12,"key":"left","state":"down"},
        {"f":20,"pointer":"up"},
        {"f":14,"key":"left","state":"up"},
        {"f":30,"click":"Home/StartButton"},
        {"f":41,"host":"ADShowBanner"}
    ])");
    InputScript script;
    ASSERT_TRUE(script.LoadFile(path)) << script.Error();
    ASSERT_EQ(script.Actions().size(), 8u);
    // In file order index 1 would be the frame 10 press and index 2 the frame 11 move, so these
    // two checks fail if the sort is lost.
    EXPECT_EQ(script.Actions()[1].kind, ScriptAction::Kind::PointerMove);
    EXPECT_EQ(script.Actions()[2].kind, ScriptAction::Kind::KeyDown);
    EXPECT_EQ(script.LastFrame(), 41);

    std::vector<std::string> clicks;
    std::vector<std::pair<std::string, std::string>> hosts;
    std::vector<long> callbackFrames;
    // Both handlers capture this by reference and record it, so the loops below must use this
    // variable and not declare their own. It stays at 10 during the single feeds of frames 10 and
    // 12, which is harmless because no callback is due there.
    long frame = 0;
    script.SetClickHandler(
        [&](const std::string& c)
        {
            clicks.push_back(c);
            callbackFrames.push_back(frame);
        });
    script.SetHostHandler(
        [&](const std::string& m, const std::string& a)
        {
            hosts.emplace_back(m, a);
            callbackFrames.push_back(frame);
        });

    InputState in;
    // Script positions are fractions of the screen: 0.5, 0.25 becomes pixel 400, 150, and the move
    // to x 0.75 becomes 600.
    in.SetScreenSize(800, 600);
    for (frame = 0; frame <= 9; ++frame)
    {
        in.BeginFrame();
        script.Feed(frame, in);
        ASSERT_FALSE(in.PointerHeld()) << frame;
    }
    in.BeginFrame();
    script.Feed(10, in);
    EXPECT_TRUE(in.PointerPressed());
    EXPECT_EQ(in.PointerPixels(), Vector2(400.0f, 150.0f));

    // Frame 11 is skipped: its action arrives with frame 12's.
    in.BeginFrame();
    script.Feed(12, in);
    EXPECT_TRUE(in.PointerHeld());
    // BeginFrame has dropped the press edge of frame 10. Without it the pointer would still count
    // as just pressed here.
    EXPECT_FALSE(in.PointerPressed());
    // 600 is 0.75 * 800 from the frame 11 move, which proves that a skipped frame's action is
    // applied late and not dropped.
    EXPECT_EQ(in.PointerPixels(), Vector2(600.0f, 150.0f));
    EXPECT_TRUE(in.KeyPressed(Key::Left));

    // Runs on past the last action at 41, so an action applied twice would show up as an extra
    // click or host call.
    for (frame = 13; frame <= 50; ++frame)
    {
        in.BeginFrame();
        script.Feed(frame, in);
        // Comparing with frame == 14 checks both sides: the release edge must be there on 14 and
        // absent on every other frame of the loop.
        EXPECT_EQ(in.KeyReleased(Key::Left), frame == 14) << frame;
        if (frame == 20)
        {
            EXPECT_TRUE(in.PointerReleased());
            EXPECT_EQ(in.PointerPixels(), Vector2(600.0f, 150.0f)) << "an up without x, y stays put";
        }
    }
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(clicks, std::vector<std::string>{"Home/StartButton"});
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0], std::make_pair(std::string("ReceiveRewardFromAndroid"), std::string("Reward")));
    // An entry without "arg" reaches the handler as an empty string.
    EXPECT_EQ(hosts[1], std::make_pair(std::string("ADShowBanner"), std::string()));
    // Both handlers append to one list, so this also fixes the order between clicks and host
    // calls.
    EXPECT_EQ(callbackFrames, (std::vector<long>{30, 40, 41}));
}

TEST(InputScript, SameFrameActionsKeepFileOrder)
{
    // Enough entries that an unstable sort would reorder them.
    std::string text = "[";
    // Entry i gets frame 3 - i % 4, so the frames repeat 3, 2, 1, 0 and each of the four holds 16
    // clicks. The first entry is {"f":3,"click":"C0"}.
    for (int i = 0; i < 64; ++i)
    {
        text += i ? R"(,{"f":)" : R"({"f":)";
        text += std::to_string(3 - i % 4);
        text += R"(,"click":"C)";
        text += std::to_string(i);
        text += "\"}";
    }
    text += "]";
    InputScript script;
    ASSERT_TRUE(script.LoadText(text, "inline")) << script.Error();
    std::vector<std::string> clicks;
    script.SetClickHandler([&](const std::string& c) { clicks.push_back(c); });
    InputState in;
    // A single feed of frame 3 has to deliver the overdue frames 0 to 2 as well, in ascending
    // order.
    script.Feed(3, in);
    std::vector<std::string> want;
    // Remainder r belongs to frame 3 - r, so counting r down walks the frames up: C3, C7 ... C63
    // for frame 0, and lastly C0, C4 ... C60 for frame 3.
    for (int r = 3; r >= 0; --r)
        for (int i = r; i < 64; i += 4)
            want.push_back(std::string("C").append(std::to_string(i)));
    EXPECT_EQ(clicks, want);
}

TEST(InputScript, UnhandledClickIsLoggedNotLost)
{
    InputScript script;
    ASSERT_TRUE(script.LoadText(R"([{"f":0,"click":"Shop/Close"}])", "inline"));
    // Started after the load, so the one log event counted below comes from Feed. No click handler
    // is set, which is the condition under test.
    TraceCapture capture;
    InputState in;
    script.Feed(0, in);
    auto logs = capture.OfKind("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["level"], "warning");
    EXPECT_NE(logs[0]["msg"].get<std::string>().find("Shop/Close"), std::string::npos);
}

struct BadScript
{
    const char* name;
    // A std::string and not a char pointer, because one case contains a NUL byte that would end a
    // C string early.
    std::string text;
    std::vector<std::string> mustMention; // besides the file path
};

TEST(InputScript, BadFilesGiveOneErrorNamingEntryAndField)
{
    // A valid entry. Put in front of a bad one it moves the bad one to index 1, which shows that
    // the error counts entries from 0 and does not just name the first.
    const std::string ok = R"({"f":1,"pointer":"down","x":0.5,"y":0.5})";
    // Some rows need care. 18446744073709551615 is 2^64 - 1, which would turn into -1 if squeezed
    // into a signed 64-bit frame. An "up" may leave out its position, but giving y alone is an
    // error that names the missing x. With two actions the second one, "key", is reported. The
    // nested arrays go 100 deep against a limit of 64. The NUL case passes its length of 4, since
    // otherwise the string would stop at "[]", a valid empty script.
    const std::vector<BadScript> cases = {
        {"not_array", R"({"f":1,"pointer":"down"})", {"JSON array"}},
        {"entry_not_object", "[" + ok + ",3]", {"entry 1", "object"}},
        {"f_missing", R"([{"pointer":"down","x":0.5,"y":0.5}])", {"entry 0", "field \"f\""}},
        {"f_float", R"([{"f":1.5,"click":"A"}])", {"entry 0", "field \"f\""}},
        {"f_string", R"([{"f":"3","click":"A"}])", {"entry 0", "field \"f\""}},
        {"f_negative", R"([{"f":-1,"click":"A"}])", {"entry 0", "field \"f\""}},
        {"f_huge", R"([{"f":18446744073709551615,"click":"A"}])", {"entry 0", "field \"f\""}},
        {"unknown_action",
         "[" + ok + R"(,{"f":2,"tap":"x"}])",
         {"entry 1", "field \"tap\"", "unknown action"}},
        {"no_action", R"([{"f":2}])", {"entry 0", "no action"}},
        {"two_actions",
         R"([{"f":2,"pointer":"up","key":"left","state":"up"}])",
         {"entry 0", "field \"key\""}},
        {"pointer_value",
         R"([{"f":2,"pointer":"press","x":0,"y":0}])",
         {"entry 0", "field \"pointer\"", "press"}},
        {"pointer_not_string", R"([{"f":2,"pointer":1}])", {"entry 0", "field \"pointer\""}},
        {"y_missing", "[" + ok + R"(,{"f":2,"pointer":"move","x":0.5}])", {"entry 1", "field \"y\""}},
        {"x_string", R"([{"f":2,"pointer":"down","x":"0.5","y":0.5}])", {"entry 0", "field \"x\""}},
        {"x_out_of_range", R"([{"f":2,"pointer":"down","x":1.5,"y":0.5}])", {"entry 0", "field \"x\""}},
        {"up_half_position", R"([{"f":2,"pointer":"up","y":0.5}])", {"entry 0", "field \"x\""}},
        {"extra_field", R"([{"f":2,"pointer":"down","x":0.5,"y":0.5,"z":1}])", {"entry 0", "field \"z\""}},
        {"key_name", R"([{"f":2,"key":"up","state":"down"}])", {"entry 0", "field \"key\""}},
        {"key_no_state", R"([{"f":2,"key":"space"}])", {"entry 0", "field \"state\""}},
        {"key_state_value", R"([{"f":2,"key":"space","state":"pressed"}])", {"entry 0", "field \"state\""}},
        {"click_number", R"([{"f":2,"click":5}])", {"entry 0", "field \"click\""}},
        {"click_empty", R"([{"f":2,"click":""}])", {"entry 0", "field \"click\""}},
        {"wait_empty", R"([{"f":2,"wait":""}])", {"entry 0", "field \"wait\""}},
        {"wait_timeout_string", R"([{"f":2,"wait":"A","timeout":"5"}])", {"entry 0", "field \"timeout\""}},
        {"wait_timeout_negative", R"([{"f":2,"wait":"A","timeout":-1}])", {"entry 0", "field \"timeout\""}},
        {"wait_extra_field", R"([{"f":2,"wait":"A","x":0.5}])", {"entry 0", "field \"x\""}},
        {"host_arg_number",
         R"([{"f":2,"host":"ReceiveRewardFromAndroid","arg":3}])",
         {"entry 0", "field \"arg\""}},
        {"syntax", R"([{"f":1,}])", {"not valid JSON"}},
        {"too_deep", std::string(100, '[') + std::string(100, ']'), {"deeper than 64"}},
        {"nul_byte", std::string("[]\0 ", 4), {"NUL"}},
    };
    ScratchDir dir;
    for (const BadScript& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = WriteTemp(dir, std::string(c.name) + ".json", c.text);
        InputScript script;
        // Loads a good script first, so the empty action list checked below proves that a failed
        // load also clears what was there before.
        ASSERT_TRUE(script.LoadText("[" + ok + "]", "previous"));
        TraceCapture capture;
        EXPECT_FALSE(script.LoadFile(path));
        EXPECT_TRUE(script.Actions().empty()) << "nothing of a bad file is kept";
        const std::string& error = script.Error();
        // rfind with start 0 can match at the very beginning only, so this is a starts-with test.
        EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
        for (const std::string& word : c.mustMention)
            EXPECT_NE(error.find(word), std::string::npos) << "'" << word << "' missing from: " << error;
        auto logs = capture.OfKind("log");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0]["level"], "error");
        EXPECT_EQ(logs[0]["msg"], error);
    }
}

TEST(InputScript, UnreadableOrOversizedInputIsAnError)
{
    InputScript script;
    ScratchDir dir;
    const std::string missing = (dir / "no_such_script.json").string();
    EXPECT_FALSE(script.LoadFile(missing));
    EXPECT_EQ(script.Error().rfind(missing + ":", 0), 0u) << script.Error();

    // A directory exists but cannot be read as a script, so it must fail like a missing file.
    EXPECT_FALSE(script.LoadFile(dir.Path().string()));

    // Spaces between brackets are valid JSON, so size is the sole reason to refuse this. With the
    // two brackets it is 2 bytes over the limit.
    std::string big = "[" + std::string(InputScript::MAX_FILE_BYTES, ' ') + "]";
    const std::string path = WriteTemp(dir, "big.json", big);
    EXPECT_FALSE(script.LoadFile(path));
    EXPECT_NE(script.Error().find("larger than"), std::string::npos) << script.Error();
}

// A wait holds every later action, of its own frame too, until the control is ready; the time it
// allows is game time, so a slow frame rate does not make it run out sooner.
TEST(InputScript, WaitHoldsLaterActionsUntilTheControlIsReady)
{
    InputScript script;
    ASSERT_TRUE(script.LoadText(R"([
        {"f":5,"wait":"Result/gemButton"},
        {"f":5,"click":"Result/gemButton"},
        {"f":6,"wait":"RewardSkin/SkipButton","timeout":2},
        {"f":6,"click":"RewardSkin/SkipButton"}
    ])",
                                "wait.json"))
        << script.Error();
    double now = 0.0;
    std::vector<std::string> ready, clicks;
    script.SetClock([&] { return now; });
    script.SetReadyCheck([&](const std::string& c)
                         { return std::find(ready.begin(), ready.end(), c) != ready.end(); });
    script.SetClickHandler([&](const std::string& c) { clicks.push_back(c); });
    InputState input;
    long frame = 0;
    // Feeds one frame per half second of game time, and moves the clock after the feed. Frame n is
    // thus fed at (n - 1) * 0.5 s, and 0.5 adds up without rounding error.
    auto run = [&](double seconds)
    {
        for (double until = now + seconds; now < until; now += 0.5)
            script.Feed(++frame, input);
    };
    // The first wait begins on frame 5, at 2.0 s. The last feed here is at 19.5 s, so 17.5 s have
    // passed, less than the default of 30.
    run(20.0);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(script.TimedOut());
    ready.push_back("Result/gemButton");
    run(0.5);
    EXPECT_EQ(clicks, std::vector<std::string>{"Result/gemButton"});
    // The second wait gives 2 s, then the script has failed and names the control.
    run(1.5);
    EXPECT_FALSE(script.TimedOut());
    // Feeds at 22.0 and 22.5 s, which carries the wait past its limit.
    run(1.0);
    ASSERT_TRUE(script.TimedOut());
    EXPECT_NE(script.TimeoutMessage().find("\"RewardSkin/SkipButton\""), std::string::npos);
    EXPECT_FALSE(script.Finished());
    // The control becoming ready after the timeout must not revive the script.
    ready.push_back("RewardSkin/SkipButton");
    run(1.0);
    EXPECT_EQ(clicks.size(), 1u) << "a failed script applies nothing more";
}

TEST(InputScript, AWaitWithoutTimeoutAllowsThirtySeconds)
{
    InputScript script;
    ASSERT_TRUE(script.LoadText(R"([{"f":1,"wait":"Home/StartButton"}])", "wait.json"));
    EXPECT_DOUBLE_EQ(script.Actions()[0].timeoutSeconds, 30.0);
    double now = 0.0;
    script.SetClock([&] { return now; });
    script.SetReadyCheck([](const std::string&) { return false; });
    InputState input;
    // The wait starts at time 0 on frame 1, and the loop stops just short of 30 s.
    for (long f = 1; now < 29.9; ++f, now += 0.1)
        script.Feed(f, input);
    EXPECT_FALSE(script.TimedOut());
    // Set outright because repeated steps of 0.1 pick up rounding error. Exactly 30 s elapsed
    // already counts as timed out, and frame 400 lies beyond those the loop fed.
    now = 30.0;
    script.Feed(400, input);
    EXPECT_TRUE(script.TimedOut());
}
