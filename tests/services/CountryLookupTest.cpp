// The country lookup against servers on 127.0.0.1 started by the test (good answers, bad answers,
// no answers), the settings choice it leads to, and the answer and asset readers fed the whole
// JSONTestSuite corpus.

#include "services/CountryLookup.h"

#include "platform/json/SafeJson.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/resources/Resources.h"
#include "services/Analytics.h"
#include "tests/services/ServicesFixture.h"
#include "tests/support/JsonCorpus.h"
#include "tests/support/Loopback.h"
#include "tests/support/ScratchDir.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace sq;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace
{
// Runs the country lookup over local connections, then the ads start-up that picks its settings
// from the code, and last the text readers on their own. GeoServer gives each kind of answer a
// route, and the fixtures drive the client, the host and the world from one loop, PumpUntil, which
// also measures the longest pump. Lookup results come back through a callback while that loop
// runs. The ads tests add a scratch asset folder, and there the service address must be set before
// Init. The corpus and field tests need neither server nor loop.
constexpr size_t HUGE_BYTES = 8 * 1024 * 1024;

// Valid JSON at any depth above zero, so only a depth limit can refuse it: Nested(3) is [[[]]].
std::string Nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// A geolocation service with one route per behaviour: "<base>/<case>" answers "/<case>/json".
class GeoServer
{
public:
    GeoServer()
    {
        httplib::Server& http = m_loopback.Http();
        Json("/pk", R"({"status":"success","country":"Pakistan","countryCode":"PK","query":"203.0.113.9"})");
        Json("/de", R"({"countryCode":"DE"})");
        Json("/lower", R"({"countryCode":"de"})");
        Json("/nocode", R"({"status":"fail","message":"reserved range"})");
        Json("/null", R"({"countryCode":null})");
        Json("/number", R"({"countryCode":276})");
        Json("/object", R"({"countryCode":{"code":"PK"}})");
        Json("/array", R"([{"countryCode":"PK"}])");
        Json("/long", R"({"countryCode":"PAKISTAN"})");
        // The double backslash puts a JSON escape in the body, so the text parses and the decoded
        // code is P, a line break and K; the reader has to refuse the value, not the syntax.
        Json("/control", "{\"countryCode\":\"P\\nK\"}");
        Json("/notjson", "<html>busy</html>");
        Json("/empty", "");
        Json("/truncated", R"({"countryCode":"PK")");
        Json("/deep", Nested(5000)); // under the size cap, over the depth limit
        // The object adds one level to the 70 arrays, making 71. The answer is refused although
        // the deep part sits in a member the reader has no use for.
        Json("/deepmember", R"({"countryCode":"PK","extra":)" + Nested(70) + "}");
        Json("/badutf8", "{\"countryCode\":\"PK\",\"city\":\"\xc3\x28\"}");
        Json("/badutf8code", "{\"countryCode\":\"P\xff\"}");
        http.Get("/error/json",
                 [](const auto&, auto& res)
                 {
                     // The body carries a usable code, so an empty result shows that the status
                     // alone rules the answer out.
                     res.status = 503;
                     res.set_content(R"({"countryCode":"PK"})", "application/json");
                 });
        http.Get("/huge/json",
                 [](const auto&, auto& res)
                 {
                     std::string body =
                         R"({"countryCode":"PK","pad":")" + std::string(HUGE_BYTES, 'x') + "\"}";
                     res.set_content(body, "application/json");
                 });
        // Chunked replies declare no length up front, so a size limit has to act on the bytes as
        // they arrive.
        http.Get("/hugechunked/json",
                 [](const auto&, auto& res) { SetChunkedBody(res, "application/json", HUGE_BYTES, ' '); });
        // Answers only when the server shuts down: longer than any time-out.
        http.Get("/slow/json",
                 [this](const auto&, auto& res)
                 {
                     m_loopback.WaitFor([] { return false; });
                     res.set_content(R"({"countryCode":"PK"})", "application/json");
                 });
        m_loopback.Start();
    }
    bool Running() const { return m_loopback.Running(); }
    std::string Address(const std::string& route) const { return m_loopback.Url(route); }
    // Counts requests to routes made by Json(); the error, huge and slow handlers do not add to
    // it.
    int Requests() const { return m_requests; }

private:
    void Json(const std::string& route, std::string body)
    {
        m_loopback.Http().Get(route + "/json",
                              [this, body](const auto&, auto& res)
                              {
                                  ++m_requests;
                                  res.set_content(body, "application/json");
                              });
    }

    std::atomic<int> m_requests{0};
    // Last, so that it stops and joins its thread before the counter its handlers bump goes away.
    LoopbackServer m_loopback;
};

struct LookupCase
{
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* route; // on the server; "silent" and "refused" are other addresses
    const char* code;
    const char* logPart; // a log line containing this is written; empty: none expected
};

// The servers and the client, ahead of the fixture's world so that they outlive it.
struct LookupBackends
{
    GeoServer server;
    SilentListener silent;
    CurlHttpClient client;
};

// Bases are built left to right and destroyed in reverse, so LookupBackends has to stay first in
// this list.
class LookupFixture : protected LookupBackends, public ServicesFixture
{
protected:
    // Pumps like a frame loop; the longest single pump is kept to show nothing blocks.
    template <typename Predicate> bool PumpUntil(Predicate done, std::chrono::milliseconds limit = 15s)
    {
        // The predicate is tested before each pump and the deadline after it. A condition already
        // true costs no frame, and one that turns true in a pump ending past the deadline still
        // gives false.
        auto deadline = Clock::now() + limit;
        while (!done())
        {
            auto before = Clock::now();
            client.Pump();
            host->Pump(world, 1.0f / 60.0f);
            world.Frame(1.0f / 60.0f);
            // Taken before the sleep, so the 1 ms pause does not count as frame time.
            longestFrame = std::max(longestFrame, Clock::now() - before);
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    std::string AddressOf(const std::string& route) const
    {
        if (route == "silent") return silent.Url();
        if (route == "refused") return RefusedUrl();
        return server.Address(route);
    }
    bool LoggedPart(const std::string& part) const
    {
        for (const auto& line : LogLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    // The braces matter: a duration has no set value by default, and std::max reads this before
    // the first pump has stored anything.
    Clock::duration longestFrame{};
};

class CountryLookupTest : public LookupFixture, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(CountryLookupTest, AnswersGiveTheCodeOrNothing)
{
    ASSERT_TRUE(server.Running());
    const LookupCase& c = GetParam();
    // Optional, because an empty string is a proper result here and must be told apart from no
    // answer yet.
    std::optional<std::string> code;
    auto started = Clock::now();
    HttpClient::RequestId id =
        CountryLookup::Start(client, AddressOf(c.route), [&](const std::string& answer) { code = answer; });
    ASSERT_NE(id, 0u);
    EXPECT_LT(Clock::now() - started, 500ms) << "starting the lookup blocked";
    // The 15 s default has to stay above the lookup's total time-out, which is what ends the slow
    // and silent cases.
    ASSERT_TRUE(PumpUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, c.code);
    // An empty logPart starts with the terminator and skips the check, so such a case does not
    // prove that nothing was logged.
    if (*c.logPart)
    {
        EXPECT_TRUE(LoggedPart(c.logPart)) << c.logPart;
    }
    if (std::string(c.code).empty())
    {
        EXPECT_FALSE(LoggedPart("tosvik")) << "no code is reported";
    }
    EXPECT_LT(longestFrame, 500ms) << "a frame waited for the network";
}

// The code is passed on as sent, PK as PK and de as de. The route /nothing is never registered, so
// the server replies with 404. Case names become part of the test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, CountryLookupTest,
    ::testing::Values(
        LookupCase{"Good", "/pk", "PK", "tosvik: countryCode: PK"},
        LookupCase{"Other", "/de", "DE", "tosvik: countryCode: DE"},
        LookupCase{"AlreadyLower", "/lower", "de", ""}, LookupCase{"NoCode", "/nocode", "", ""},
        LookupCase{"NullCode", "/null", "", ""}, LookupCase{"NumberCode", "/number", "", ""},
        LookupCase{"ObjectCode", "/object", "", ""}, LookupCase{"NotAnObject", "/array", "", ""},
        LookupCase{"NotACountryCode", "/long", "", "not a country code"},
        LookupCase{"ControlCharacters", "/control", "", "not a country code"},
        LookupCase{"NotJson", "/notjson", "", "not usable JSON"}, LookupCase{"EmptyBody", "/empty", "", ""},
        LookupCase{"Truncated", "/truncated", "", "not usable JSON"},
        LookupCase{"Deep", "/deep", "", "not usable JSON"},
        LookupCase{"DeepMember", "/deepmember", "", "not usable JSON"},
        LookupCase{"BadUtf8", "/badutf8", "", "not usable JSON"},
        LookupCase{"BadUtf8Code", "/badutf8code", "", "not usable JSON"},
        LookupCase{"HttpError", "/error", "", "HTTP Error: "},
        LookupCase{"NotFound", "/nothing", "", "HTTP Error: "}, LookupCase{"Huge", "/huge", "", "Error: "},
        LookupCase{"HugeChunked", "/hugechunked", "", "Error: "}, LookupCase{"Slow", "/slow", "", "Error: "},
        LookupCase{"Silent", "silent", "", "Error: "}, LookupCase{"Refused", "refused", "", "Error: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountryLookup, OnlyHttpAddressesAreRequested)
{
    struct AddressCase
    {
        const char* address;
        const char* url;
    };
    // An address without a scheme gets http, a closing slash is not doubled, and the scheme is
    // matched in upper or lower case but kept as written. Other schemes, spaces and line breaks
    // give an empty URL.
    for (const AddressCase& c :
         {AddressCase{"", ""}, AddressCase{"http://geo.example:8080", "http://geo.example:8080/json"},
          AddressCase{"HTTP://geo.example/", "HTTP://geo.example/json"},
          AddressCase{"https://geo.example/v1", "https://geo.example/v1/json"},
          AddressCase{"geo.example", "http://geo.example/json"}, AddressCase{"ftp://geo.example", ""},
          AddressCase{"file:///etc/passwd", ""}, AddressCase{"http://geo.example/a b", ""},
          AddressCase{"http://geo.example\r\nHost: x", ""}})
        EXPECT_EQ(CountryLookup::RequestUrl(c.address), c.url) << c.address;

    CurlHttpClient client;
    bool called = false;
    EXPECT_EQ(CountryLookup::Start(client, "", [&](const std::string&) { called = true; }), 0u);
    EXPECT_EQ(CountryLookup::Start(client, "gopher://x", [&](const std::string&) { called = true; }), 0u);
    client.Pump();
    EXPECT_FALSE(called);
    EXPECT_EQ(client.Pending(), 0u);
}

// ---- the lookup inside the policy's start-up

class AdsStartupFixture : public LookupFixture
{
protected:
    AdsStartupFixture()
    {
        world.resources().SetRoot(assets.Path());
        Application::SetHttp(&client);
    }
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("analytics"))
            out.push_back(e["name"]);
        return out;
    }
    void WriteAsset()
    {
        // The value real-reward differs from the default of this field, so reading it back tells
        // the loaded asset from the test settings.
        WriteFileBytes(assets / "Adsseting.json", R"({"googleRewardUnitIdAndroid":"real-reward"})");
    }

    ScratchDir assets;
};

struct ChoiceCase
{
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* route;
    bool asset;
    const char* code;
    bool testSettings;
    std::vector<std::string> events;
};

class AdsChoiceTest : public AdsStartupFixture, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(AdsChoiceTest, TheCountryChoosesBetweenRealAndTestSettings)
{
    ASSERT_TRUE(server.Running());
    const ChoiceCase& c = GetParam();
    if (c.asset) WriteAsset();
    CountryLookup::SetServiceAddress(server.Address(c.route));
    Ads* ads = Ads::Instance();
    ads->Init();
    EXPECT_FALSE(ads->initialized) << "the lookup answered inside Init";
    EXPECT_TRUE(ads->LookupInFlight());
    ASSERT_TRUE(PumpUntil([&]() -> bool { return ads->initialized; }));
    // Kept in lower case: the server's PK is expected here as pk.
    EXPECT_EQ(Ads::UserCountryCode.Value(), c.code);
    ASSERT_TRUE(ads->adsSetting);
    EXPECT_EQ(ads->adsSetting->googleRewardUnitIdAndroid,
              c.testSettings ? AdsSetting{}.googleRewardUnitIdAndroid : "real-reward");
    EXPECT_EQ(Events(), c.events);
    // PumpUntil returns straight after the frame in which initialized turned true, so the world's
    // time still matches the stamp.
    EXPECT_FLOAT_EQ(ads->InterstitialTime, float(world.time.unscaledTime));
}

// Two things lead to the test settings: the country pk, even with an asset present, or a missing
// asset, whatever the country. A failed lookup alone keeps the asset. The event is use_test_ads_
// plus the code, so it ends in the underscore when there is no code.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsChoiceTest,
    ::testing::Values(ChoiceCase{"TestCountry", "/pk", true, "pk", true, {"use_test_ads_pk"}},
                      ChoiceCase{"OtherCountry", "/de", true, "de", false, {}},
                      ChoiceCase{"NoCodeKeepsTheAsset", "/nocode", true, "", false, {}},
                      ChoiceCase{"HttpErrorKeepsTheAsset", "/error", true, "", false, {}},
                      ChoiceCase{"NoAssetOtherCountry", "/de", false, "de", true, {"use_test_ads_de"}},
                      ChoiceCase{"NoAssetNoCode", "/error", false, "", true, {"use_test_ads_"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsStartupFixture, OneLookupPerProcess)
{
    ASSERT_TRUE(server.Running());
    WriteAsset();
    CountryLookup::SetServiceAddress(server.Address("/pk"));
    Ads* ads = Ads::Instance();
    ads->Init();
    // Called a second time with the first lookup in flight, and once more below after it has
    // finished; neither may send another request.
    ads->Init();
    ASSERT_TRUE(PumpUntil([&]() -> bool { return ads->initialized; }));
    ads->Init();
    // The predicate never holds, so this just runs 200 ms of extra frames, time for a stray second
    // request to reach the server's counter.
    PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"use_test_ads_pk"});
}

TEST_F(AdsStartupFixture, ASilentServiceNeverHoldsUpAFrame)
{
    WriteAsset();
    CountryLookup::SetServiceAddress(silent.Url());
    Ads* ads = Ads::Instance();
    auto started = Clock::now();
    ads->Init();
    ASSERT_TRUE(PumpUntil([&]() -> bool { return ads->initialized; }));
    // The total time-out ends the wait; frames ran all along.
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(CountryLookup::TOTAL_TIMEOUT_MS - 500));
    EXPECT_GT(world.time.frameCount, 100);
    EXPECT_LT(longestFrame, 500ms);
    EXPECT_EQ(Ads::UserCountryCode.Value(), "");
}

TEST_F(AdsStartupFixture, DestroyingThePolicyCancelsTheLookup)
{
    // This route holds its reply until the server stops, so the request is still pending when the
    // policy is destroyed.
    CountryLookup::SetServiceAddress(server.Address("/slow"));
    Ads* ads = Ads::Instance();
    ads->Init();
    EXPECT_EQ(client.Pending(), 1u);
    world.Destroy(ads->Object());
    Frames(1);
    EXPECT_EQ(client.Pending(), 0u);
    EXPECT_EQ(Ads::Instance(), nullptr);
}

// ---- the readers fed every file of the corpus

bool IsObjectText(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && text[first] == '{';
}

TEST(GeolocationAnswerReader, JudgesEveryCorpusFile)
{
    const std::vector<CorpusFile> corpus = JsonCorpus();
    // Without this an empty or partly loaded corpus would let the loop pass with little or nothing
    // judged.
    ASSERT_EQ(corpus.size(), JSON_CORPUS_FILES);
    for (const auto& [name, text] : corpus)
    {
        // On its own no file carries a country code.
        EXPECT_EQ(CountryLookup::ReadCountryCode(text), "") << name;
        // Inside an answer that does, the file decides whether the answer is usable at all.
        const std::string answer = R"({"countryCode":"PK","extra":)" + text + "}";
        const std::string code = CountryLookup::ReadCountryCode(answer);
        // In the corpus y marks text a parser must accept, n text it must reject, and the rest is
        // left open. The depth test is strict because the wrapping object adds one level: text one
        // below MAX_DEPTH lands exactly on it. Deeper y text falls through to the last branch,
        // where both results pass.
        if (name[0] == 'y' && BracketDepth(text) < SafeJson::MAX_DEPTH)
            EXPECT_EQ(code, "PK") << name;
        else if (name[0] == 'n')
            EXPECT_EQ(code, "") << name;
        else
            EXPECT_TRUE(code == "" || code == "PK") << name;
    }
}

TEST(AdsSettingReader, JudgesEveryCorpusFile)
{
    const std::vector<CorpusFile> corpus = JsonCorpus();
    ASSERT_EQ(corpus.size(), JSON_CORPUS_FILES);
    ScratchDir assets;
    for (const auto& [name, text] : corpus)
    {
        // A fresh world for each text, so that an asset loaded for the previous one cannot be
        // handed back.
        World world;
        world.resources().SetRoot(assets.Path());
        WriteFileBytes(assets / "Adsseting.json", text);
        const AdsSetting* read = world.resources().LoadAsset<AdsSetting>(AdsSetting::RESOURCE_PATH);
        if (name[0] == 'n')
        {
            EXPECT_EQ(read, nullptr) << name;
        }
        else if (name[0] == 'y')
        {
            EXPECT_EQ(read != nullptr, IsObjectText(text)) << name;
        }
        if (read)
        {
            EXPECT_EQ(read->googleRewardUnitIdAndroid, AdsSetting{}.googleRewardUnitIdAndroid) << name;
        }

        // As the value of a member the reader does not know, only the file's validity matters.
        WriteFileBytes(assets / "Wrapped.json",
                       R"({"googleRewardUnitIdAndroid":"real","extra":)" + text + "}");
        const AdsSetting* wrapped = world.resources().LoadAsset<AdsSetting>("Wrapped");
        if (name[0] == 'y')
        {
            // Unlike the country reader, the asset loader has to take each y text whatever its
            // depth. ASSERT guards the dereference below and leaves the whole test at the first
            // failure.
            ASSERT_NE(wrapped, nullptr) << name;
            EXPECT_EQ(wrapped->googleRewardUnitIdAndroid, "real") << name;
        }
        else if (name[0] == 'n')
        {
            EXPECT_EQ(wrapped, nullptr) << name;
        }

        // The same documents through the untrusted-input parser.
        auto parsed = SafeJson::Parse(text);
        AdsSetting direct;
        std::string error;
        // Text that SafeJson refuses is passed over; for the rest, Read must succeed for objects
        // and fail for other values.
        if (parsed)
        {
            EXPECT_EQ(AdsSetting::Read(*parsed.value, direct, error), parsed.value->is_object())
                << name << error;
        }
    }
}

TEST(AdsSettingReader, WrongTypesNameTheField)
{
    struct FieldCase
    {
        const char* json;
        const char* field;
    };
    for (const FieldCase& c :
         {FieldCase{R"({"googleRewardUnitIdAndroid":1})", "googleRewardUnitIdAndroid"},
          FieldCase{R"({"googleInterstitialUnitIdIphone":[]})", "googleInterstitialUnitIdIphone"},
          FieldCase{R"({"debug":"true"})", "debug"}, FieldCase{R"({"testDeviceIds":"abc"})", "testDeviceIds"},
          FieldCase{R"({"testDeviceIds":["a",2]})", "testDeviceIds"}})
    {
        AdsSetting out;
        // A marker that shows whether a failed Read leaves this field as it was, even in the first
        // case, where this very field has the wrong type.
        out.googleRewardUnitIdAndroid = "untouched";
        std::string error;
        EXPECT_FALSE(AdsSetting::Read(nlohmann::json::parse(c.json), out, error)) << c.json;
        EXPECT_NE(error.find("Adsseting"), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_EQ(out.googleRewardUnitIdAndroid, "untouched");
    }
    AdsSetting out;
    std::string error;
    // A null counts as a member left out and an unknown member is ignored, so neither makes Read
    // fail.
    EXPECT_TRUE(AdsSetting::Read(nlohmann::json::parse(R"({"debug":null,"unknown":1})"), out, error))
        << error;
}
} // namespace
