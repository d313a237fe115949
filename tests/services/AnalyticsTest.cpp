// Analytics: event names and parameters, the trace, and the JSON-lines sink that writes off the
// main thread and never holds a frame up, even when its file does not take the lines.

#include "services/Analytics.h"

#include "platform/analytics/JsonLinesAnalyticsSink.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/ScratchDir.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sq;

namespace
{
// Sends events through Analytics and reads them back either from the fixture's trace, where
// entries of kind "analytics" hold a name and params, or from the output of a
// JsonLinesAnalyticsSink. Names() cuts the trace down to the event names in order. One test makes
// a sink current, logs through Analytics and clears the pointer before the sink goes; the other
// sink tests call Record themselves. A sink's output is read only after its destructor has run.
class AnalyticsTest : public ServicesFixture
{
protected:
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("analytics"))
            out.push_back(e["name"]);
        return out;
    }
};

TEST_F(AnalyticsTest, EventNamesAreBuiltFromTheLevelAndTheAdvertKinds)
{
    store.SetString("user.dat", R"({"vip":false,"level":12})");
    Analytics* analytics = Analytics::Instance();
    analytics->LevelStart();
    analytics->LevelComplete();
    analytics->LevelFail();
    analytics->LevelRevive();
    analytics->LevelTimeout();
    // The last two arguments appear neither in the name nor in params: the loop below expects an
    // empty object for this event too.
    analytics->AdEvent(GAAdAction::Show, GAAdType::Interstitial, "some-sdk", "some-place");
    analytics->AdEvent(GAAdAction::RewardReceived, GAAdType::RewardedVideo, "", "");
    // A value with no name of its own gives the prefix Undefined, while the advert type is still
    // written out.
    analytics->AdEvent(GAAdAction(99), GAAdType::Banner, "", "");
    analytics->LogEvent("win_12");
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"level_12_start", "level_12_win", "level_12_lose", "level_12_revive",
                                        "level_12_timeout", "Show_Interstitial",
                                        "RewardReceived_RewardedVideo", "Undefined_Banner", "win_12"}));
    for (const auto& e : trace.OfKind("analytics"))
        EXPECT_EQ(e["params"], OrderedJson::object());
}

TEST_F(AnalyticsTest, TheThreeArgumentEventCarriesOneParameter)
{
    Analytics::Instance()->LogEvent("x", "p", "v");
    auto events = trace.OfKind("analytics");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "x");
    EXPECT_EQ(events[0]["params"], (OrderedJson{{"p", "v"}}));
}

TEST_F(AnalyticsTest, StartAndInitTouchNoReport)
{
    Analytics* analytics = Analytics::Instance();
    analytics->Init();
    analytics->RequestConversion();
    EXPECT_EQ(world.RoutineCount(), 2u);
    Frames(2);
    EXPECT_EQ(world.RoutineCount(), 0u);
    EXPECT_TRUE(Logged("SubscribeIronSourceImpressions"));
    analytics->OnRemoteConfigsUpdatedEvent();
    EXPECT_TRUE(Names().empty());
}

// Takes one JSON document per line; parse throws on a half-written or split one, which fails the
// test.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& path)
{
    std::vector<nlohmann::json> out;
    std::istringstream in(ReadFileBytes(path));
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST_F(AnalyticsTest, TheSinkAppendsOneJsonLinePerEvent)
{
    ScratchDir dir;
    const auto path = dir / "data" / JsonLinesAnalyticsSink::FILE_NAME;
    {
        JsonLinesAnalyticsSink sink(path);
        AnalyticsSink::SetCurrent(&sink);
        Analytics::Instance()->LogEvent("win_3");
        Analytics::Instance()->LogEvent("offer", "placement", "coin_in_shop");
        Analytics::Instance()->LogEvent("bad\xff name");
        // Cleared while the sink still exists, so that the current pointer does not dangle once
        // the block ends.
        AnalyticsSink::SetCurrent(nullptr);
        EXPECT_TRUE(sink.Flush());
    }
    {
        // Opens the same path again: the three earlier lines must survive, and without a Flush the
        // destructor has to get this fourth one written.
        JsonLinesAnalyticsSink again(path);
        again.Record("lose_3", {});
    }
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["name"], "win_3");
    EXPECT_EQ(lines[0]["params"], nlohmann::json::object());
    EXPECT_EQ(lines[1]["params"], (nlohmann::json{{"placement", "coin_in_shop"}}));
    // The byte ff is not valid UTF-8, so it comes out as U+FFFD and the line can still be parsed.
    EXPECT_EQ(lines[2]["name"], "bad\xef\xbf\xbd name");
    EXPECT_EQ(lines[3]["name"], "lose_3");
    for (const auto& line : lines)
    {
        ASSERT_TRUE(line["time"].is_string());
        EXPECT_EQ(line["time"].get<std::string>().size(), 24u) << line["time"]; // 2025-01-31T12:00:00.250Z
    }
    // Three, not four: again.Record went straight to the sink and left no trace entry.
    EXPECT_EQ(trace.OfKind("analytics").size(), 3u);
}

TEST_F(AnalyticsTest, AnUnwritableFileIsReportedOnceAndNothingElseHappens)
{
    ScratchDir dir;
    JsonLinesAnalyticsSink sink(dir.Path()); // a directory cannot be opened for appending
    sink.Record("a", {});
    // True although nothing can be written: a line that fails is given up, not kept waiting in the
    // queue.
    EXPECT_TRUE(sink.Flush());
    sink.Record("b", {});
    EXPECT_TRUE(sink.Flush());
    int warnings = 0;
    for (const auto& line : LogLines())
        warnings += line.find("Analytics: cannot open") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(AnalyticsTest, AFileThatTakesNothingNeverBlocksTheCaller)
{
    ScratchDir dir;
    const auto fifo = dir / "stuck.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Must be at least twice MAX_QUEUED_LINES, or the unsigned subtraction below wraps round to a
    // huge bound.
    constexpr size_t EVENTS = 10000;
    size_t dropped = 0;
    std::string received;
    std::thread reader;
    {
        // Opening a pipe that nobody reads blocks the writer thread, as a hung disk would.
        JsonLinesAnalyticsSink sink(fifo);
        for (size_t i = 0; i < EVENTS; ++i)
            sink.Record(std::string("e").append(std::to_string(i)), {});
        EXPECT_FALSE(sink.Flush(50));
        dropped = sink.Dropped();
        // Leaves room for one queue's worth already taken by the writer and another still waiting.
        EXPECT_GE(dropped, EVENTS - 2 * JsonLinesAnalyticsSink::MAX_QUEUED_LINES);
        EXPECT_TRUE(Logged("Analytics: the writer cannot keep up with " + fifo.string() +
                           "; events are being dropped"));

        reader = std::thread(
            [&]
            {
                // Opening the read end lets the writer's blocked open return, so the Flush below
                // can succeed.
                int fd = ::open(fifo.c_str(), O_RDONLY);
                char buffer[65536];
                for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                    received.append(buffer, size_t(n));
                ::close(fd);
            });
        EXPECT_TRUE(sink.Flush());
    } // closing the pipe ends the reader
    // Joins only after the sink is gone, since read returns 0 once the write end is closed; a join
    // inside the block would wait forever.
    reader.join();
    EXPECT_EQ(size_t(std::count(received.begin(), received.end(), '\n')), EVENTS - dropped);
}
} // namespace
