/*
 * Tests the shop from the outside and from the inside: clicks, keys, wheel and pointer go through
 * the UI and input, while the helpers read the item views, preview models, dots and scroll
 * position of the live ShopScene. Most of the arithmetic rests on pages: a list of n pages has
 * stops at 0 to 1 in steps of 1/(n-1), and KeepPages cuts the list down so that the stops are easy
 * to reason about. Balance and owned skins are set after the boot and before the shop opens, so
 * the screen is built from them. Waits after a click leave time for scene loads, adverts and
 * glides.
 */
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "profile/ShopManager.h"
#include "screens/ShopItemView.h"
#include "screens/ShopScene.h"
#include "tests/screens/ScreenKit.h"
#include "tests/support/LayoutRules.h"

using namespace sq;

namespace
{
struct ShopTest : ScreenKit
{
    // The game booted, `coins` in the balance, the shop opened from Home's button.
    void OpenShop(int coins = 0, int width = 1280, int height = 720)
    {
        // The order matters: booting comes before the balance is set, and the balance before the
        // click that opens the shop.
        Boot(width, height);
        Player().SetCoins(coins);
        ASSERT_TRUE(Click("ShopButton"));
        Seconds(0.6f);
        ASSERT_TRUE(Loaded("Shop"));
    }
    // Looked up again on each call, because a new boot or a reopened shop leaves an earlier
    // pointer stale.
    ShopScene& Shop()
    {
        ShopScene* s = world->FindObjectOfType<ShopScene>();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    static ShopManager& Skins() { return *ShopManager::Instance(); }
    // Hidden views are passed over, so a left-over view cannot answer for a skin. Null means the
    // skin has no visible view.
    ShopItemView* View(const std::string& id)
    {
        for (ShopItemView* v : Shop().itemViews)
            if (v->Object()->ActiveSelf() && v->Id() == id) return v;
        return nullptr;
    }
    // An unset reference counts as not shown.
    static bool Shown(const Ref<SceneObject>& o) { return o && o->ActiveSelf(); }
    // Returns a list rather than one id, so that two models showing at once would make a test
    // fail.
    std::vector<std::string> ShownModels()
    {
        std::vector<std::string> out;
        for (auto& [id, model] : Shop().previewModels)
            if (model && model->ActiveSelf()) out.push_back(id);
        return out;
    }
    // Runs from 0 at the first page to 1 at the last.
    float Position() { return Shop().scroll->HorizontalNormalizedPosition(); }
    // Reopens the shop with only the first `pages` pages of the list.
    void KeepPages(int pages)
    {
        SceneObject* content = Shop().scroll->content->Object();
        // A copy of the child list, so destroying objects in the loop does not change what is
        // being walked.
        std::vector<Transform*> children = content->transform.Children();
        for (size_t i = static_cast<size_t>(pages); i < children.size(); ++i)
            world->Destroy(children[i]->Owner());
        // Gives the destruction a frame to finish before the shop looks at its pages again.
        Frames(1);
        SceneObject* root = Shop().Object();
        // Off and on again makes the shop set itself up anew, this time from the shortened list.
        root->SetActive(false);
        root->SetActive(true);
        Frames(1);
    }
    std::vector<std::string> Dots()
    {
        std::vector<std::string> shown;
        for (Transform* t : Shop().dotGroup->transform.Children())
            if (t->Owner()->ActiveSelf()) shown.push_back(t->Owner()->name);
        return shown;
    }
};
} // namespace

TEST_F(ShopTest, OpensFromHomeWithTheCatalogueTheNativeAdvertAndTheWornSkinTurning)
{
    // Cleared before the boot, so the native advert looked for at the end was asked for during
    // boot or opening.
    trace.Clear();
    OpenShop();
    ShopScene& shop = Shop();
    const auto& skins = Skins().Data().skinList;
    ASSERT_EQ(skins.size(), 14u);
    // Pages hold four views, so four pages offer 16 places for 14 skins and two views stay hidden.
    EXPECT_EQ(shop.pageCount, 4);
    // Four pages have three gaps between them, hence 1/(4-1) of the scroll range per page.
    EXPECT_FLOAT_EQ(shop.interval, 1.0f / 3.0f);
    EXPECT_EQ(shop.priceText->text, "1500");
    int bound = 0;
    for (ShopItemView* v : shop.itemViews)
        bound += v->Object()->ActiveSelf();
    EXPECT_EQ(bound, 14) << "one view per skin; the views left over are hidden";
    ShopItemView* worn = View("Default");
    ASSERT_NE(worn, nullptr);
    EXPECT_TRUE(Shown(worn->selectedObject));
    EXPECT_TRUE(Shown(worn->ownedObject));
    EXPECT_FALSE(Shown(worn->lockedObject));
    ShopItemView* locked = View("Ninja");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(Shown(locked->lockedObject));
    EXPECT_FALSE(Shown(locked->selectedObject));
    EXPECT_EQ(shop.previewModels.size(), 14u);
    EXPECT_EQ(ShownModels(), std::vector<std::string>{"Default"});
    bool native = false;
    for (const auto& e : trace.OfKind("host"))
        native |= e["method"] == "ADShowNative";
    EXPECT_TRUE(native);
}

TEST_F(ShopTest, ARewardedVideoAddsFiveHundredAndEnablesTheUnlockAt1500)
{
    // One gem short of the price, so the button starts disabled; the video's 500 brings 1999 and
    // enables it.
    OpenShop(1499);
    EXPECT_FALSE(Shop().unlockButton->interactable);
    ASSERT_TRUE(Click("getCoinButton"));
    Seconds(1.0f);
    EXPECT_EQ(Player().Coins(), 1999);
    EXPECT_TRUE(Shop().unlockButton->interactable);
    EXPECT_EQ(Shop().gemText->text, "1999");
}

TEST_F(ShopTest, AVideoWithoutRewardGivesNothing)
{
    // Set before OpenShop, since the boot inside it is where the host starts.
    hostOptions.answers = AdAnswerMode::Fail;
    OpenShop(100);
    ASSERT_TRUE(Click("getCoinButton"));
    Seconds(1.0f);
    EXPECT_EQ(Player().Coins(), 100);
}

TEST_F(ShopTest, UnlockingSpends1500OnOneOfTheLockedSkinsWearsItAndGlidesToIt)
{
    Boot();
    const auto& skins = Skins().Data().skinList;
    const std::vector<std::string> left = {"Frog", "Robot", "Ninja"};
    // Unlocks everything but Default and the three names above, so the random pick can be checked
    // against a short known list.
    for (const std::string& id : skins)
        if (id != "Default" && std::find(left.begin(), left.end(), id) == left.end())
            Skins().Unlock(id, false);
    // Makes sure the worn skin is one the draw cannot return, so a change of skin must come from
    // the unlock.
    Skins().SetCurrentSkin("Default");
    // Exactly the price: the purchase is allowed and leaves 0, which disables the button again
    // although two skins are still locked.
    Player().SetCoins(1500);
    ASSERT_TRUE(Click("ShopButton"));
    Seconds(0.6f);
    ASSERT_TRUE(Shop().unlockButton->interactable);
    ASSERT_TRUE(Click("unlockButton"));
    // Read straight after the click: the purchase takes effect at once, and the second that
    // follows is for the glide and the pop.
    const std::string picked = Skins().CurrentSkin();
    EXPECT_NE(std::find(left.begin(), left.end(), picked), left.end()) << picked;
    EXPECT_TRUE(Skins().Owned(picked));
    EXPECT_EQ(Player().Coins(), 0);
    EXPECT_FALSE(Shop().unlockButton->interactable);
    Seconds(1.0f);
    ShopItemView* view = View(picked);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Shown(view->ownedObject));
    EXPECT_TRUE(Shown(view->selectedObject));
    EXPECT_FALSE(Shown(View("Default")->selectedObject));
    EXPECT_EQ(ShownModels(), std::vector<std::string>{picked});
    EXPECT_EQ(Shop().CurrentPage(), Shop().PageOf(*view));
    // The stop of page p is p times the interval; page 2, for instance, rests at about 0.667.
    EXPECT_NEAR(Position(), Shop().PageOf(*view) * Shop().interval, 1e-3f);
    EXPECT_FLOAT_EQ(view->Object()->transform.LocalScale().x, 1.0f) << "the pop has played out";
}

TEST_F(ShopTest, WithEverySkinOwnedOrTooFewGemsTheUnlockDoesNothing)
{
    Boot();
    for (const std::string& id : Skins().Data().skinList)
        if (!Skins().Owned(id)) Skins().Unlock(id, false);
    // Twice the price, so money is not what stops the unlock here; there is simply no locked skin
    // left to draw.
    Player().SetCoins(3000);
    ASSERT_TRUE(Click("ShopButton"));
    Seconds(0.6f);
    // Called directly and not through the button, so the method's own refusal is tested and not
    // the disabled control.
    Shop().UnlockRandom();
    EXPECT_EQ(Player().Coins(), 3000);
    Player().SetCoins(1499);
    Shop().UnlockRandom();
    EXPECT_EQ(Player().Coins(), 1499);
}

TEST_F(ShopTest, TappingALockedSkinChangesNothingAndAnOwnedOneIsWorn)
{
    Boot();
    // With false the skin is owned but not put on, which is why Default is still worn after the
    // tap on King.
    Skins().Unlock("Party", false);
    ASSERT_TRUE(Click("ShopButton"));
    Seconds(0.6f);
    // The view is found by skin id and clicked by its object path, so the test does not depend on
    // how the views are named.
    ASSERT_TRUE(Click(View("King")->Object()->Path()));
    EXPECT_EQ(Skins().CurrentSkin(), "Default");
    EXPECT_EQ(ShownModels(), std::vector<std::string>{"Default"});
    ASSERT_TRUE(Click(View("Party")->Object()->Path()));
    EXPECT_EQ(Skins().CurrentSkin(), "Party");
    EXPECT_FALSE(Skins().HasNew()) << "worn, so no longer new";
    EXPECT_EQ(ShownModels(), std::vector<std::string>{"Party"});
    EXPECT_TRUE(Shown(View("Party")->selectedObject));
    EXPECT_FALSE(Shown(View("Default")->selectedObject));
}

TEST_F(ShopTest, ReleasedListsGlideToTheNearestPageAndNotWhileHeld)
{
    OpenShop();
    // Two pages put the stops at 0 and 1 with the halfway point at 0.5: a release at 0.4 goes back
    // to 0 and one at 0.6 goes on to 1.
    KeepPages(2);
    ASSERT_EQ(Shop().pageCount, 2);
    struct Case
    {
        float released, settles;
    };
    for (Case c : {Case{0.4f, 0.0f}, Case{0.6f, 1.0f}, Case{0.1f, 0.0f}, Case{0.9f, 1.0f}})
    {
        SCOPED_TRACE(c.released);
        // The pointer goes down before the list is moved, because a list that is not held would
        // begin to glide away from the position set below.
        input.OnPointerDown({100, 100});
        Frames(1);
        Shop().scroll->SetHorizontalNormalizedPosition(c.released);
        Frames(5);
        EXPECT_NEAR(Position(), c.released, 1e-5f) << "the finger holds the list";
        input.OnPointerUp({100, 100});
        Frames(1);
        // One frame after release the distance must already have shrunk: for 0.4 settling at 0 it
        // has to be below 0.4.
        EXPECT_LT(std::abs(Position() - c.settles), std::abs(c.released - c.settles)) << "gliding towards it";
        Frames(30);
        EXPECT_NEAR(Position(), c.settles, 1e-3f);
    }
}

TEST_F(ShopTest, DotsAndNavigationMarksFollowThePage)
{
    OpenShop();
    KeepPages(3);
    ASSERT_EQ(Shop().pageCount, 3);
    // The middle of three pages, with its stop at 0.5. It has neighbours on both sides, so both
    // marks show; on page 0 the left one goes.
    Shop().GlideToPage(1);
    Frames(30);
    EXPECT_NEAR(Position(), 0.5f, 1e-3f);
    // Pages count from 0 and dot names from 1, so page 1 lights Dot2.
    EXPECT_EQ(Dots(), std::vector<std::string>{"Dot2"});
    EXPECT_TRUE(Shop().navLeft->ActiveSelf());
    EXPECT_TRUE(Shop().navRight->ActiveSelf());
    Shop().GlideToPage(0);
    Frames(30);
    EXPECT_EQ(Dots(), std::vector<std::string>{"Dot1"});
    EXPECT_FALSE(Shop().navLeft->ActiveSelf());
    EXPECT_TRUE(Shop().navRight->ActiveSelf());
}

TEST_F(ShopTest, TheWheelAndTheArrowKeysTurnPages)
{
    OpenShop();
    ASSERT_EQ(Shop().CurrentPage(), 0);
    // The key stays down for 30 frames and still turns a single page.
    input.OnKeyDown(Key::Right);
    Frames(30);
    input.OnKeyUp(Key::Right);
    EXPECT_EQ(Shop().CurrentPage(), 1);
    input.OnWheel({0.0f, -1.0f}); // towards the user: on
    Frames(30);
    EXPECT_EQ(Shop().CurrentPage(), 2);
    input.OnKeyDown(Key::Left);
    Frames(30);
    input.OnKeyUp(Key::Left);
    EXPECT_EQ(Shop().CurrentPage(), 1);
    // Six notches from page 1 are more than the two pages left, so the surplus ones must be
    // ignored.
    for (int i = 0; i < 6; ++i)
    {
        input.OnWheel({0.0f, -1.0f});
        Frames(20);
    }
    EXPECT_EQ(Shop().CurrentPage(), 3) << "the last page is the end";
    EXPECT_NEAR(Position(), 1.0f, 1e-3f);
}

TEST_F(ShopTest, FewerViewsThanSkinsShowTheFirstSkinsWithOneWarning)
{
    OpenShop();
    // The full list opened a moment ago; clearing here leaves the messages of the shortened one.
    trace.Clear();
    KeepPages(2); // eight views for fourteen skins
    std::vector<std::string> bound;
    for (ShopItemView* v : Shop().itemViews)
        if (v->Object()->ActiveSelf()) bound.push_back(v->Id());
    const auto& skins = Skins().Data().skinList;
    // Compared in order, so the views must follow the skin list from its start and not merely show
    // eight of its skins.
    EXPECT_EQ(bound, std::vector<std::string>(skins.begin(), skins.begin() + 8));
    int warnings = 0;
    for (const std::string& w : LogLines("warning"))
        warnings += w.find("item views for 14 skins") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

TEST_F(ShopTest, AListOfOnePageIsOneErrorAndNeverSnaps)
{
    OpenShop();
    trace.Clear();
    // With a single page there is no gap to divide the range by, so the shop has no step to snap
    // with.
    KeepPages(1);
    int errors = 0;
    for (const std::string& e : LogLines("error"))
        errors += e.find("it needs two to snap") != std::string::npos;
    EXPECT_EQ(errors, 1);
    // Tries both ways of turning a page, by call and by key; neither may move the list.
    Shop().GlideToPage(1);
    input.OnKeyDown(Key::Right);
    Frames(30);
    EXPECT_EQ(Shop().CurrentPage(), 0);
    EXPECT_FLOAT_EQ(Position(), 0.0f);
}

TEST_F(ShopTest, CloseStartsANewRunInTheWornSkin)
{
    Boot();
    // With true the skin is unlocked and worn, before the shop is opened.
    Skins().Unlock("Viking", true);
    ASSERT_TRUE(Click("ShopButton"));
    Seconds(0.6f);
    trace.Clear();
    ASSERT_TRUE(Click("closeButton"));
    Seconds(1.0f);
    EXPECT_FALSE(Loaded("Shop"));
    EXPECT_TRUE(Loaded("Home"));
    std::vector<std::string> worn;
    for (const auto& e : trace.OfKind("skin"))
        worn.push_back(e["id"]);
    // Exactly one entry: the run after closing puts the skin on once, without a detour through
    // Default.
    EXPECT_EQ(worn, std::vector<std::string>{"Viking"});
}

TEST_F(ShopTest, TheShopKeepsTheLayoutRuleAtBothWindowShapes)
{
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        OpenShop(2000, w, h);
        Seconds(0.5f);
        // The shop's opaque backdrop covers Home and takes its taps: the shop is judged on its own.
        OrderedJson dump = UISystem::DumpLayout(*world);
        OrderedJson own = OrderedJson::array();
        for (const auto& widget : dump["widgets"])
            if (widget["path"].get<std::string>().rfind("Shop/", 0) == 0) own.push_back(widget);
        // Guards against a filter that matches nothing, which the layout check would accept.
        ASSERT_GT(own.size(), 20u);
        dump["widgets"] = own;
        EXPECT_EQ(sq::test::JoinProblems(sq::test::LayoutProblems(dump)), "");
    }
}
