/*
 * Checks when the rating prompt appears, what its stars and button do, and how the store address
 * is built. Whether the prompt shows depends on the player's level and a stored answer, so the
 * cases prepare the store, boot, and only then look. Links and toasts are read from the trace,
 * which is cleared after booting so that only the effects of the clicks count. The address builder
 * is also called directly, and the prompt is held to the layout rule by itself.
 */
#include "screens/Rate.h"

#include "platform/scene/SceneObject.h"
#include "screens/StoreLink.h"
#include "tests/screens/ScreenKit.h"
#include "tests/support/LayoutRules.h"

using namespace sq;

namespace
{
struct RateTest : ScreenKit
{
    // A player whose next level is `level`, in a fresh process.
    void BootAtLevel(int level, int width = 1280, int height = 720)
    {
        // The level is set on a booted player and reaches the second boot through the store, so a
        // test that wipes the store must do it before this call.
        Boot(width, height);
        Player().SetLevel(level);
        Frames(1);
        Boot(width, height);
    }
    SceneObject* Panel() { return world->FindByPath("RatePrompt/Dim", true); }
    bool Shown()
    {
        SceneObject* p = Panel();
        return p && p->ActiveInHierarchy();
    }
    std::vector<std::string> Urls() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("url"))
            out.push_back(e["address"]);
        return out;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("toast"))
            out.push_back(e["text"]);
        return out;
    }
};
} // namespace

TEST_F(RateTest, ShownOnlyAtLevelEightUntilAnswered)
{
    struct Case
    {
        int level;
        // -1 can't stand for an absent key here because it is tested as a stored value of its own.
        int stored; // -2: the key is absent
        bool shown;
    };
    // Only the stored 1 counts as answered; 0 and -1 still let the prompt show. Levels 7 and 9 pin
    // it to level 8 exactly.
    const Case cases[] = {{8, -2, true},  {8, 0, true},   {8, -1, true}, {8, 1, false},
                          {7, -2, false}, {9, -2, false}, {1, -2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", stored " + std::to_string(c.stored));
        store.DeleteAll();
        if (c.stored != -2) store.SetInt(Rate::RATE_SHOWED_KEY, c.stored);
        BootAtLevel(c.level);
        EXPECT_EQ(Shown(), c.shown);
    }
}

TEST_F(RateTest, StarsFillUpToTheOneClicked)
{
    BootAtLevel(8);
    ASSERT_TRUE(Shown());
    auto filled = [&]
    {
        std::string f;
        for (int i = 1; i <= 5; ++i)
            f += world->FindByPath("RatePrompt/Dim/Card/Stars/Star" + std::to_string(i) + "/Filled", true)
                         ->ActiveSelf()
                     ? '*'
                     : '.';
        return f;
    };
    EXPECT_EQ(filled(), ".....");
    ASSERT_TRUE(Click("Star3"));
    EXPECT_EQ(filled(), "***..");
    ASSERT_TRUE(Click("Star5"));
    EXPECT_EQ(filled(), "*****");
    // Going down from five has to empty the stars above the one clicked.
    ASSERT_TRUE(Click("Star1"));
    EXPECT_EQ(filled(), "*....");
}

TEST_F(RateTest, FewStarsThankManyOpenTheStorePageAndEitherWayItNeverComesBack)
{
    struct Case
    {
        const char* star; // nullptr: rate without touching a star
        bool store;
    };
    // The line runs between three and four stars; no star at all counts as few.
    const Case cases[] = {
        {nullptr, false}, {"Star1", false}, {"Star3", false}, {"Star4", true}, {"Star5", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.star ? c.star : "no star");
        this->store.DeleteAll();
        BootAtLevel(8);
        trace.Clear();
        if (c.star)
        {
            ASSERT_TRUE(Click(c.star));
        }
        ASSERT_TRUE(Click("RateButton"));
        Seconds(0.2f);
        EXPECT_FALSE(world->FindByPath("RatePrompt", true)->ActiveSelf());
        // The default of -1 differs from the expected 1, so a key that was not written fails the
        // check.
        EXPECT_EQ(this->store.GetInt(Rate::RATE_SHOWED_KEY, -1), 1);
        if (c.store)
        {
            EXPECT_EQ(Urls(), std::vector<std::string>{
                                  "https://play.google.com/store/apps/details?id=com.vastrel.squishlane"});
            EXPECT_TRUE(Toasts().empty());
        }
        else
        {
            EXPECT_TRUE(Urls().empty());
            EXPECT_EQ(Toasts(), std::vector<std::string>{"Thank for rating!"});
        }
        // The store isn't wiped here, so level 8 alone would bring the prompt back; only the
        // stored answer keeps it away.
        BootAtLevel(8);
        EXPECT_FALSE(Shown()) << "answered once, never again";
    }
}

TEST_F(RateTest, AStoreHostThatIsNotAPlainHostNameOpensNothingWithOneError)
{
    // The entries break the host rule in different ways, among them a path, a port, a user part, a
    // leading hyphen, an empty label and a percent escape.
    for (const char* host : {"", "evil.example/path", "host:8080", "user@host", "-bad.example", "a..b",
                             "ex%61mple.com", "two words", "javascript:alert(1)", "h\xc3\xa9.example"})
    {
        SCOPED_TRACE(host);
        store.DeleteAll();
        BootAtLevel(8);
        Application::SetOption("storeHost", host);
        trace.Clear();
        ASSERT_TRUE(Click("Star5"));
        ASSERT_TRUE(Click("RateButton"));
        EXPECT_TRUE(Urls().empty());
        int errors = 0;
        for (const std::string& line : LogLines("error"))
            errors += line.find("Store page not opened") != std::string::npos;
        EXPECT_EQ(errors, 1);
    }
}

TEST(StoreLinkTest, TheAddressCarriesThePackagePercentEncoded)
{
    std::string problem;
    EXPECT_EQ(StoreLink::StorePageAddress("store.example", "com.vastrel.squishlane", problem),
              "https://store.example/store/apps/details?id=com.vastrel.squishlane");
    // The space, &, = and # are escaped as %20, %26, %3D and %23, so the id stays a single query
    // value.
    EXPECT_EQ(StoreLink::StorePageAddress("store.example", "com.x y&z=1#f", problem),
              "https://store.example/store/apps/details?id=com.x%20y%26z%3D1%23f");
    EXPECT_EQ(StoreLink::StorePageAddress("store.example", "", problem), std::nullopt);
    EXPECT_TRUE(StoreLink::IsPlainHostName("a-b.c1.example"));
    // A DNS label may be up to 63 characters long, so 63 passes and 64 fails.
    EXPECT_TRUE(StoreLink::IsPlainHostName(std::string(63, 'a') + ".example"));
    EXPECT_FALSE(StoreLink::IsPlainHostName(std::string(64, 'a') + ".example"));
    EXPECT_FALSE(StoreLink::IsPlainHostName("trailing-.example"));
    EXPECT_FALSE(StoreLink::IsPlainHostName("example."));
}

TEST_F(RateTest, ThePromptKeepsTheLayoutRuleAtBothWindowShapes)
{
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        store.DeleteAll();
        BootAtLevel(8, w, h);
        ASSERT_TRUE(Shown());
        Seconds(0.5f);
        // The prompt's dim covers Home and takes its taps: the prompt is judged on its own.
        OrderedJson dump = UISystem::DumpLayout(*world);
        OrderedJson own = OrderedJson::array();
        // rfind with position 0 matches only at the start, so this keeps the paths that begin with
        // the prefix. The count check below stops an empty selection from passing.
        for (const auto& widget : dump["widgets"])
            if (widget["path"].get<std::string>().rfind("RatePrompt/", 0) == 0) own.push_back(widget);
        ASSERT_GT(own.size(), 8u);
        dump["widgets"] = own;
        EXPECT_EQ(sq::test::JoinProblems(sq::test::LayoutProblems(dump)), "");
    }
}
