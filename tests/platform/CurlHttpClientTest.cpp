// The libcurl client against servers on 127.0.0.1 started by the test: answers arrive only
// through Pump, bad servers end in time-outs, and nothing blocks the calling thread.

#include "platform/net/CurlHttpClient.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace sq;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{
constexpr size_t HUGE_BYTES = 8 * 1024 * 1024;

class LocalServer
{
public:
    LocalServer()
    {
        m_server.Get("/good", [](const auto&, auto& res) { res.set_content("hello", "text/plain"); });
        m_server.Get("/error",
                     [](const auto&, auto& res)
                     {
                         res.status = 500;
                         res.set_content("boom", "text/plain");
                     });
        m_server.Get("/redirect", [](const auto&, auto& res) { res.set_redirect("/good"); });
        m_server.Get("/huge", [](const auto&, auto& res)
                     { res.set_content(std::string(HUGE_BYTES, 'x'), "text/plain"); });
        m_server.Get("/huge-chunked",
                     [](const auto&, auto& res)
                     {
                         res.set_chunked_content_provider("text/plain",
                                                          [](size_t offset, httplib::DataSink& sink)
                                                          {
                                                              static const std::string chunk(64 * 1024, 'y');
                                                              if (offset >= HUGE_BYTES)
                                                                  sink.done();
                                                              else
                                                                  sink.write(chunk.data(), chunk.size());
                                                              return true;
                                                          });
                     });
        // Answers only once the test opens the gate; "/slow" waits until the server shuts down.
        m_server.Get("/gate",
                     [this](const auto&, auto& res)
                     {
                         WaitFor([this] { return m_gateOpen; });
                         res.set_content("opened", "text/plain");
                     });
        m_server.Get("/slow",
                     [this](const auto&, auto& res)
                     {
                         WaitFor([] { return false; });
                         res.set_content("late", "text/plain");
                     });
        // One request per connection: kept-alive connections would hold the server's few threads.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        auto deadline = Clock::now() + 5s;
        while (!m_server.is_running() && Clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    ~LocalServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_server.stop();
        m_thread.join();
    }
    bool Running() const { return m_port > 0 && m_server.is_running(); }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void OpenGate()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gateOpen = true;
        }
        m_changed.notify_all();
    }

private:
    template <typename Predicate> void WaitFor(Predicate predicate)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, 30s, [&] { return m_stopping || predicate(); });
    }

    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_gateOpen = false;
    bool m_stopping = false;
};

// A socket that completes connections (through the kernel's backlog) and never says a word.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_fd, 16) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/json"; }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class CurlHttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()); }

    // Pumps like a frame loop until the predicate holds or the time is up.
    template <typename Predicate> bool PumpUntil(Predicate predicate, std::chrono::milliseconds limit = 10s)
    {
        auto deadline = Clock::now() + limit;
        for (;;)
        {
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
        EXPECT_FALSE(answer.has_value()) << "delivered before Pump";
        EXPECT_TRUE(PumpUntil([&] { return answer.has_value(); })) << url;
        EXPECT_EQ(deliveredOn, std::this_thread::get_id());
        EXPECT_EQ(client.Pending(), 0u);
        return answer.value_or(HttpResponse{});
    }

    LocalServer server;
    CurlHttpClient client;
};

struct AnswerCase
{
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
    EXPECT_EQ(r.error.empty(), r.ok);
}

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

INSTANTIATE_TEST_SUITE_P(Answers, CurlAnswerTest, ::testing::ValuesIn(ANSWER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurlHttpClientTest, ServersThatDoNotAnswerEndInTheTotalTimeOut)
{
    SilentListener silent;
    ASSERT_GT(silent.Port(), 0);
    HttpOptions options;
    options.connectTimeoutMs = 200;
    options.totalTimeoutMs = 300;
    for (const std::string& url : {server.Url("/slow"), silent.Url()})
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
    ASSERT_TRUE(PumpUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->ok) << answer->error;
    EXPECT_EQ(answer->body, "opened");
}

TEST_F(CurlHttpClientTest, RefusedConnectionsAndForbiddenSchemesFailWithoutABody)
{
    int closedPort;
    {
        SilentListener probe;
        closedPort = probe.Port();
    }
    const std::string urls[] = {"http://127.0.0.1:" + std::to_string(closedPort) + "/json",
                                "file:///etc/passwd", "ftp://127.0.0.1/", "dict://127.0.0.1/", "not a url"};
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
    client.Cancel(good);
    client.Cancel(12345);
    EXPECT_EQ(client.Pending(), 0u);
    std::optional<HttpResponse> later;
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
    patient.totalTimeoutMs = 60000;
    auto client = std::make_unique<CurlHttpClient>();
    bool called = false;
    client->Get(server.Url("/slow"), patient, [&](const HttpResponse&) { called = true; });
    client->Get(silent.Url(), patient, [&](const HttpResponse&) { called = true; });
    std::this_thread::sleep_for(50ms); // let both connect
    auto start = Clock::now();
    client.reset();
    EXPECT_LT(Clock::now() - start, 5s) << "the destructor waited for the transfers";
    EXPECT_FALSE(called);
}
