// The start-up country lookup against a hostile geolocation server on 127.0.0.1: every trick ends
// with the empty code, no frame of the game waits for it, and no log line quotes the body at length.
// The lookup's time-outs are shortened here so that each case takes about a second.

#include "core/Singleton.h"
#include "platform/core/LogText.h"
#include "platform/net/CurlHttpClient.h"
#include "services/CountryLookup.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/Loopback.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace sq;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{
// Handed to SetTimeouts in this order: the limit on connecting, then the limit on the whole
// lookup, both in milliseconds. The test's own deadline of 10 s is over eight times the total, so
// reaching it means that no time-out took effect.
constexpr long CONNECT_MS = 400;
constexpr long TOTAL_MS = 1200;
// Twice the budget of a frame at 60 frames a second.
constexpr auto FRAME_LIMIT = std::chrono::microseconds(2 * 1000000 / 60);
// 50 x 1024 x 1024 = 52428800 bytes.
constexpr size_t FIFTY_MB = 50u * 1024 * 1024;

// Serves one bad answer per route. The handlers are registered before Start and run on the
// server's threads, so what they share with this object is limited to the atomic stop flag.
class HostileServer
{
public:
    HostileServer()
    {
        httplib::Server& http = m_loopback.Http();
        // One byte a second, for ever.
        http.Get("/drip/json",
                 [this](const auto&, auto& res)
                 {
                     // Chunked, so no length is announced and the client cannot tell that the body
                     // has no end. The provider is called again for as long as it returns true; a
                     // failed write or a stopping server ends it.
                     res.set_chunked_content_provider("application/json",
                                                      [this](size_t, httplib::DataSink& sink)
                                                      {
                                                          if (!sink.write("{", 1)) return false;
                                                          return !Sleep(1s);
                                                      });
                 });
        // A length of 50 MB announced and sent.
        http.Get("/fifty/json",
                 [](const auto&, auto& res)
                 {
                     // Each call sends at most one 64 KB chunk from the given offset on, so the
                     // whole body takes 800 calls or more. The lambda owns the chunk because it is
                     // still called after the handler has returned.
                     res.set_content_provider(
                         FIFTY_MB, "application/json",
                         [chunk = std::string(64 * 1024, 'x')](size_t offset, size_t length,
                                                               httplib::DataSink& sink)
                         { return sink.write(chunk.data(), std::min(length, chunk.size())); });
                 });
        http.Get("/loop/json", [](const auto& req, auto& res) { res.set_redirect(req.path); });
        http.Get("/error/json",
                 [](const auto&, auto& res)
                 {
                     // The body is a well-formed answer with a usable code, so the status alone
                     // tells the lookup to drop it.
                     res.status = 500;
                     res.set_content(R"({"countryCode":"PK"})", "application/json");
                 });
        http.Get("/garbage/json",
                 [](const auto&, auto& res)
                 {
                     // A fixed seed gives the same bytes in each run. The first five are then
                     // overwritten with an escape sequence and a newline, which the log check
                     // would find if the body were quoted raw.
                     std::mt19937 rng(11);
                     std::string body(12000, '\0');
                     for (char& c : body)
                         c = char(rng());
                     body.replace(0, 5, "\x1b[2J\n");
                     res.set_content(body, "application/json");
                 });
        http.Get("/longcode/json",
                 [](const auto&, auto& res) {
                     res.set_content(R"({"countryCode":")" + std::string(100 * 1024, 'P') + "\"}",
                                     "application/json");
                 });
        // Within the size cap, so the reader itself sees the long code.
        http.Get("/longishcode/json",
                 [](const auto&, auto& res) {
                     res.set_content(R"({"countryCode":")" + std::string(15 * 1024, 'P') + "\"}",
                                     "application/json");
                 });
        m_loopback.Start();
    }
    // The flag is set before the members go. m_loopback is declared after m_stop and so destroyed
    // first, while a dripping handler can still read the flag.
    ~HostileServer() { m_stop = true; }
    bool Running() const { return m_loopback.Running(); }
    std::string Address(const std::string& route) const { return m_loopback.Url(route); }

private:
    // True when the server is going away.
    bool Sleep(std::chrono::milliseconds total)
    {
        // Waits in slices of 10 ms, so a drip notices the stop quickly instead of holding up the
        // shutdown for its full second.
        for (auto waited = 0ms; waited < total && !m_stop; waited += 10ms)
            std::this_thread::sleep_for(10ms);
        return m_stop;
    }

    std::atomic<bool> m_stop{false};
    LoopbackServer m_loopback;
};

struct HostileCase
{
    const char* name;
    // The case gives /drip where the handler sits at /drip/json; the last part of the path is not
    // in the address set here.
    const char* route; // "silent": a listener that never answers
};

// WithParamInterface adds the parameter alone: TestWithParam would bring in a second
// ::testing::Test beside the one from ServicesFixture.
class HostileGeolocationTest : public ServicesFixture, public ::testing::WithParamInterface<HostileCase>
{
protected:
    HostileGeolocationTest()
    {
        CountryLookup::SetTimeouts(CONNECT_MS, TOTAL_MS);
        Application::SetHttp(&client);
    }
    ~HostileGeolocationTest() override
    {
        // The time-outs and the address belong to the class and not to a test, so they are set
        // back for the tests that follow in this process.
        CountryLookup::SetTimeouts();
        CountryLookup::SetServiceAddress("");
    }

    HostileServer server;
    SilentListener silent;
    // Declared last, so the client is destroyed while both servers still stand.
    CurlHttpClient client;
};

TEST_P(HostileGeolocationTest, EndsWithTheEmptyCodeAndNeverHoldsUpAFrame)
{
    ASSERT_TRUE(server.Running());
    const HostileCase& c = GetParam();
    CountryLookup::SetServiceAddress(std::string(c.route) == "silent" ? silent.Url()
                                                                      : server.Address(c.route));
    // A value no case expects: the empty code at the end must have been written by the lookup, not
    // left over.
    Ads::UserCountryCode = "xx";
    Ads* ads = Ads::Instance();
    ads->Init();
    EXPECT_FALSE(ads->initialized) << "the lookup answered inside Init";
    Clock::duration longest{};
    const auto deadline = Clock::now() + 10s;
    while (!ads->initialized && Clock::now() < deadline)
    {
        const auto before = Clock::now();
        // Timed together: the client's pump, the host's pump and the frame. The sleep below stays
        // outside the measured span.
        client.Pump();
        host->Pump(world, 1.0f / 60.0f);
        world.Frame(1.0f / 60.0f);
        longest = std::max(longest, Clock::now() - before);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(ads->initialized) << "the lookup never ended";
    EXPECT_EQ(Ads::UserCountryCode.Value(), "");
    // The limit is 2000000 / 60 = 33333 µs, far below the 400 ms and 1200 ms time-outs, so a
    // lookup that blocked a frame until one of them would show.
    EXPECT_LT(longest, FRAME_LIMIT) << "a frame took "
                                    << std::chrono::duration_cast<std::chrono::microseconds>(longest).count()
                                    << " µs";
    for (const std::string& line : LogLines())
    {
        EXPECT_LE(line.size(), LogText::MAX_LINE_BYTES);
        EXPECT_EQ(line.find_first_of("\x1b\n\r"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tricks, HostileGeolocationTest,
    ::testing::Values(HostileCase{"SlowDrip", "/drip"}, HostileCase{"NoAnswer", "silent"},
                      HostileCase{"FiftyMegabytes", "/fifty"}, HostileCase{"RedirectLoop", "/loop"},
                      HostileCase{"ServerError", "/error"}, HostileCase{"Garbage", "/garbage"},
                      HostileCase{"HundredKilobyteCode", "/longcode"},
                      HostileCase{"FifteenKilobyteCode", "/longishcode"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
