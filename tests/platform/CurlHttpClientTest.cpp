// The libcurl client against servers on 127.0.0.1 started by the test: answers arrive only
// through Pump, bad servers end in time-outs, and nothing blocks the calling thread.

#include "platform/net/CurlHttpClient.h"

#include "tests/support/Loopback.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace sq;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{
// 8388608 bytes, eight times the 1048576 that the table below expects as the default cap.
constexpr size_t HUGE_BYTES = 8 * 1024 * 1024;

// The routes the client is tried against.
class LocalServer
{
public:
    LocalServer()
    {
        // All routes are registered before Start, so the server never runs with only some of them.
        // The handlers run on the server's side, not on the test's thread.
        httplib::Server& http = m_loopback.Http();
        http.Get("/good", [](const auto&, auto& res) { res.set_content("hello", "text/plain"); });
        http.Get("/error",
                 [](const auto&, auto& res)
                 {
                     res.status = 500;
                     res.set_content("boom", "text/plain");
                 });
        http.Get("/redirect", [](const auto&, auto& res) { res.set_redirect("/good"); });
        http.Get("/huge",
                 [](const auto&, auto& res) { res.set_content(std::string(HUGE_BYTES, 'x'), "text/plain"); });
        // A chunked answer states no length up front, so the client can notice the excess only by
        // counting bytes as they arrive. The plain route above does announce its length.
        http.Get("/huge-chunked",
                 [](const auto&, auto& res) { SetChunkedBody(res, "text/plain", HUGE_BYTES, 'y'); });
        // Answers only once the test opens the gate; "/slow" waits until the server shuts down.
        http.Get("/gate",
                 [this](const auto&, auto& res)
                 {
                     m_loopback.WaitFor([this] { return m_gateOpen; });
                     res.set_content("opened", "text/plain");
                 });
        http.Get("/slow",
                 [this](const auto&, auto& res)
                 {
                     // The predicate never holds, so only the server's shutdown ends this wait.
                     m_loopback.WaitFor([] { return false; });
                     res.set_content("late", "text/plain");
                 });
        m_loopback.Start();
    }
    bool Running() const { return m_loopback.Running(); }
    std::string Url(const std::string& path) const { return m_loopback.Url(path); }
    void OpenGate()
    {
        // The flag is set through Change because the gate handler reads it inside WaitFor on
        // another thread; a bare assignment would bypass that pairing.
        m_loopback.Change([this] { m_gateOpen = true; });
    }

private:
    bool m_gateOpen = false;
    // Last, so that it stops and joins its thread before the state its handlers read goes away.
    LoopbackServer m_loopback;
};

class CurlHttpClientTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp skips the test body, so a server that did not start is reported
    // once as such and not as a string of connection errors.
    void SetUp() override { ASSERT_TRUE(server.Running()); }

    // Pumps like a frame loop until the predicate holds or the time is up.
    template <typename Predicate> bool PumpUntil(Predicate predicate, std::chrono::milliseconds limit = 10s)
    {
        auto deadline = Clock::now() + limit;
        for (;;)
        {
            // Pump and the predicate come before the deadline check, so an answer delivered by the
            // last Pump still counts, and even a limit of zero gets one try.
            client.Pump();
            if (predicate()) return true;
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
    }

    // One request, delivered through Pump on this thread.
    HttpResponse Fetch(const std::string& url, const HttpOptions& options = {})
    {
        std::optional<HttpResponse> answer;
        std::thread::id deliveredOn;
        client.Get(url, options,
                   [&](const HttpResponse& r)
                   {
                       answer = r;
                       deliveredOn = std::this_thread::get_id();
                   });
        // Get must not call back from inside itself, not even for a request that fails at once,
        // such as a refused scheme.
        EXPECT_FALSE(answer.has_value()) << "delivered before Pump";
        // EXPECT is used because ASSERT cannot return from a function with a result; after a
        // time-out the default response below is returned.
        EXPECT_TRUE(PumpUntil([&] { return answer.has_value(); })) << url;
        EXPECT_EQ(deliveredOn, std::this_thread::get_id());
        EXPECT_EQ(client.Pending(), 0u);
        return answer.value_or(HttpResponse{});
    }

    // Members are destroyed in reverse order, so the client drops its transfers while the server
    // is still there.
    LocalServer server;
    CurlHttpClient client;
};

struct AnswerCase
{
    // GoogleTest finds this by argument lookup and prints the case's name in failure messages in
    // place of its raw bytes.
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* path;
    HttpOptions options;
    bool ok;
    long status;
    HttpFailure failure;
    const char* body;
    const char* errorPart;
};

class CurlAnswerTest : public CurlHttpClientTest, public ::testing::WithParamInterface<AnswerCase>
{
};

HttpOptions CapAt(size_t bytes)
{
    HttpOptions options;
    options.maxBodyBytes = bytes;
    return options;
}

HttpOptions NoTimeOutsGiven()
{
    // Zero and a negative value are both tried. The table expects a normal answer with them, so
    // neither may act as a limit that has already run out.
    HttpOptions options;
    options.connectTimeoutMs = 0;
    options.totalTimeoutMs = -1;
    return options;
}
} // namespace

TEST_P(CurlAnswerTest, IsDeliveredThroughPump)
{
    const AnswerCase& c = GetParam();
    HttpResponse r = Fetch(server.Url(c.path), c.options);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.body, c.body);
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    // An error text is present exactly when the request failed.
    EXPECT_EQ(r.error.empty(), r.ok);
}

// An oversized body keeps status 200, since the headers had arrived, but is dropped whole, whereas
// the 500 answer keeps its body. The cap is inclusive: "hello" has 5 bytes, so a cap of 5 passes
// and a cap of 4 fails.
const AnswerCase ANSWER_CASES[] = {
    {"Good", "/good", {}, true, 200, HttpFailure::None, "hello", ""},
    {"GoodWithDefaultTimeOuts", "/good", NoTimeOutsGiven(), true, 200, HttpFailure::None, "hello", ""},
    {"ServerError", "/error", {}, false, 500, HttpFailure::Protocol, "boom", "HTTP 500"},
    {"RedirectNotFollowed", "/redirect", {}, false, 302, HttpFailure::Protocol, "", "HTTP 302"},
    {"NotFound", "/nothing-here", {}, false, 404, HttpFailure::Protocol, "", "HTTP 404"},
    {"HugeBody", "/huge", {}, false, 200, HttpFailure::DataProcessing, "", "larger than 1048576 bytes"},
    {"HugeChunkedBody",
     "/huge-chunked",
     {},
     false,
     200,
     HttpFailure::DataProcessing,
     "",
     "larger than 1048576"},
    {"BodyAtTheCap", "/good", CapAt(5), true, 200, HttpFailure::None, "hello", ""},
    {"BodyOneByteOverTheCap", "/good", CapAt(4), false, 200, HttpFailure::DataProcessing, "",
     "larger than 4"},
};

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Answers, CurlAnswerTest, ::testing::ValuesIn(ANSWER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurlHttpClientTest, ServersThatDoNotAnswerEndInTheTotalTimeOut)
{
    SilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    HttpOptions options;
    options.connectTimeoutMs = 200;
    // Far below the 10 s that PumpUntil allows, so the failure has to come from the client's own
    // limit.
    options.totalTimeoutMs = 300;
    for (const std::string& url : {server.Url("/slow"), silent.Url("/json")})
    {
        HttpResponse r = Fetch(url, options);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_EQ(r.failure, HttpFailure::Connection) << url;
        EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
        EXPECT_EQ(r.body, "");
    }
}

TEST_F(CurlHttpClientTest, GetReturnsBeforeTheServerHasAnswered)
{
    std::optional<HttpResponse> answer;
    client.Get(server.Url("/gate"), {}, [&](const HttpResponse& r) { answer = r; });
    // The server cannot answer until Get has returned and the gate is opened here.
    EXPECT_FALSE(PumpUntil([&] { return answer.has_value(); }, 100ms));
    EXPECT_EQ(client.Pending(), 1u);
    server.OpenGate();
    // Fatal, because the next lines dereference the answer.
    ASSERT_TRUE(PumpUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->ok) << answer->error;
    EXPECT_EQ(answer->body, "opened");
}

TEST_F(CurlHttpClientTest, RefusedConnectionsAndForbiddenSchemesFailWithoutABody)
{
    // None of these gets as far as an HTTP answer, so the status stays 0 and even malformed text
    // counts as a Connection failure.
    const std::string urls[] = {RefusedUrl("/json"), "file:///etc/passwd", "ftp://127.0.0.1/",
                                "dict://127.0.0.1/", "not a url"};
    for (const std::string& url : urls)
    {
        HttpResponse r = Fetch(url);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_EQ(r.status, 0) << url;
        EXPECT_EQ(r.failure, HttpFailure::Connection) << url;
        EXPECT_EQ(r.body, "") << url;
        EXPECT_FALSE(r.error.empty()) << url;
    }
}

TEST_F(CurlHttpClientTest, ACancelledRequestNeverCallsBack)
{
    bool called = false;
    auto slow = client.Get(server.Url("/slow"), {}, [&](const HttpResponse&) { called = true; });
    auto good = client.Get(server.Url("/good"), {}, [&](const HttpResponse&) { called = true; });
    client.Cancel(slow);
    // No Pump has run yet, so an answer that has already arrived must be discarded as well.
    client.Cancel(good);
    // A number taken from neither Get must be ignored.
    client.Cancel(12345);
    EXPECT_EQ(client.Pending(), 0u);
    std::optional<HttpResponse> later;
    // This later request gives the cancelled ones time to show up: all the pumping until its
    // answer arrives could have delivered them.
    client.Get(server.Url("/good"), {}, [&](const HttpResponse& r) { later = r; });
    ASSERT_TRUE(PumpUntil([&] { return later.has_value(); }));
    EXPECT_FALSE(called);
}

TEST_F(CurlHttpClientTest, ManyRequestsRunTogetherAndCallbacksMayStartMore)
{
    constexpr int COUNT = 20;
    int answered = 0, followUps = 0;
    for (int i = 0; i < COUNT; ++i)
        client.Get(server.Url(i % 2 ? "/good" : "/error"), {},
                   [&, i](const HttpResponse& r)
                   {
                       ++answered;
                       // Odd numbers ask for the good route and even ones for the error route, so
                       // a mixed-up answer shows here. The first request then calls Get from
                       // inside Pump.
                       EXPECT_EQ(r.ok, i % 2 == 1);
                       if (i == 0)
                           client.Get(server.Url("/good"), {},
                                      [&](const HttpResponse& r2) { followUps += r2.ok; });
                   });
    ASSERT_TRUE(PumpUntil([&] { return answered == COUNT && followUps == 1; }));
    EXPECT_EQ(client.Pending(), 0u);
}

TEST(CurlHttpClient, DestroyingTheClientStopsTransfersInFlight)
{
    LocalServer server;
    SilentListener silent;
    HttpOptions patient;
    // A minute, so a destructor that waited for either transfer would far exceed the 5 s allowed
    // below.
    patient.totalTimeoutMs = 60000;
    auto client = std::make_unique<CurlHttpClient>();
    bool called = false;
    client->Get(server.Url("/slow"), patient, [&](const HttpResponse&) { called = true; });
    client->Get(silent.Url("/json"), patient, [&](const HttpResponse&) { called = true; });
    std::this_thread::sleep_for(50ms); // let both connect
    auto start = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - start, 5s) << "the destructor waited for the transfers";
    EXPECT_FALSE(called);
}
