/*
 * Follows the player from the result screen into the skin claim or the chest room and back to the
 * next run. Each test gets there through ReachViaResult, which plays a lost run that earns
 * nothing, so the coins counted later come from the chests. OpenNextChest then taps chests in list
 * order, and the checks compare the profile, the shop and the visible widgets. A test that needs
 * the best prize at a known opening sets the room's bestPrizeIndex before that opening.
 */
#include "core/GameConstanst.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIText.h"
#include "screens/ChestRoom.h"
#include "screens/LoadingPanel.h"
#include "screens/RewardSkin.h"
#include "tests/screens/ScreensFixture.h"

using namespace sq;

namespace
{
struct LoopFixture : ScreensFixture
{
    explicit LoopFixture(AdAnswerMode ads = AdAnswerMode::Reward) : ScreensFixture(ads) {}
    // The result screen of a lost run with a full bar or three keys, collected, leading on.
    void ReachViaResult(float progress, int keys, const char* screen)
    {
        Prof().SetSkinProgress(progress);
        Prof().SetKeyAmount(keys);
        // A lost run with zero gems, so that collecting leaves the balance alone.
        EndRun(false, 0);
        // The collect button is not ready before this. After the click, 0.6 seconds cover the
        // payment delay and two frames the scene change.
        Seconds(2.3f);
        ASSERT_TRUE(Click("Result/gemButton"));
        Seconds(0.6f);
        Frames(2);
        ASSERT_TRUE(Loaded(screen));
        // Events from the way here are dropped, so tests see only the gems and toasts of the
        // screen they reached.
        trace.Clear();
    }
    // Reward and Room dereference the lookup directly, so use them only while their screen is
    // loaded.
    RewardSkin& Reward() { return *Screen<RewardSkin>("RewardSkin"); }
    ChestRoom& Room() { return *Screen<ChestRoom>("ChestRoom"); }
    // A missing button counts as hidden, and so does one whose parent is inactive.
    bool Shown(const Ref<UIButton>& b) { return b && b->Object()->ActiveInHierarchy(); }
    // Taps the first closed chest in list order and waits 0.4 seconds. It does not check for a key
    // or that the chest opened, so the caller must make sure a key is left.
    void OpenNextChest()
    {
        for (const Ref<ChestItemView>& c : Room().chests)
            if (!c->Opened())
            {
                ASSERT_TRUE(c->Object()->GetComponent<UIButton>()->Click());
                Seconds(0.4f);
                return;
            }
        FAIL() << "no closed chest left";
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("toast"))
            out.push_back(e["text"]);
        return out;
    }
};
struct LoopWithFailingAds : LoopFixture
{
    LoopWithFailingAds() : LoopFixture(AdAnswerMode::Fail) {}
};
} // namespace

TEST_F(LoopFixture, AClaimedSkinIsOwnedWornAndTheNextRunStartsAfresh)
{
    // 5/6 plus the sixth for this result fills the bar, which opens the skin screen.
    ReachViaResult(5.0f / 6.0f, 0, "RewardSkin");
    const std::string skin = Reward().skinInProgress;
    ASSERT_FALSE(skin.empty());
    ASSERT_NE(Reward().Model(), nullptr);
    EXPECT_EQ(Reward().Model()->layer, GameConstanst::UILayer);
    // The model has to hang under the screen's own wrapper and lie on the UI layer.
    EXPECT_EQ(Reward().Model()->transform.Parent(), &Reward().skinWraper->transform);
    const int index = Prof().UnlockSkinIndex();
    ASSERT_TRUE(Click("RewardSkin/ClaimButton"));
    Frames(3);
    EXPECT_TRUE(Shop().Owned(skin));
    EXPECT_EQ(Shop().CurrentSkin(), skin);
    // The claim is celebrated before the next run loads.
    EXPECT_TRUE(Loaded("RewardSkin"));
    // Once the claim has been accepted, skipping is refused, so the skin cannot be both claimed
    // and forfeited.
    EXPECT_FALSE(Click("RewardSkin/SkipButton"));
    Seconds(1.4f);
    EXPECT_FALSE(Loaded("RewardSkin"));
    EXPECT_TRUE(Loaded("Home"));
    // Claiming empties the bar and moves on to the next skin in line.
    EXPECT_EQ(Prof().SkinProgress(), 0.0f);
    EXPECT_EQ(Prof().UnlockSkinIndex(), index + 1);
}

TEST_F(LoopWithFailingAds, AFailedClaimLeavesTheScreenAndSkippingForfeitsTheSkin)
{
    // A full bar goes before three keys, so this opens the skin screen and leaves the keys
    // unspent.
    ReachViaResult(5.0f / 6.0f, 3, "RewardSkin");
    const std::string skin = Reward().skinInProgress;
    const int index = Prof().UnlockSkinIndex();
    ASSERT_TRUE(Click("RewardSkin/ClaimButton"));
    Seconds(4.0f);
    EXPECT_TRUE(Loaded("RewardSkin"));
    EXPECT_FALSE(Shop().Owned(skin));
    // No blocker means that the failed advert has left the claim button open to another try.
    EXPECT_EQ(Reward().claimButton->ClickBlocker(), nullptr) << Reward().claimButton->ClickBlocker();
    ASSERT_TRUE(Ready("RewardSkin/SkipButton"));
    ASSERT_TRUE(Click("RewardSkin/SkipButton"));
    Frames(3);
    EXPECT_FALSE(Loaded("RewardSkin"));
    EXPECT_FALSE(Shop().Owned(skin));
    // Skipping uses up the turn just as claiming does: the bar is emptied and the index moves on,
    // only without the skin.
    EXPECT_EQ(Prof().SkinProgress(), 0.0f);
    EXPECT_EQ(Prof().UnlockSkinIndex(), index + 1);
    // The keys wait for the next result.
    EXPECT_EQ(Prof().KeyAmount(), 3);
}

TEST_F(LoopFixture, TheRoomStartsWithThreeKeysAndShowsItsControlsByTheRule)
{
    ReachViaResult(0.0f, 4, "ChestRoom");
    // Four keys were set before the result, yet the room has only three to spend.
    EXPECT_EQ(Prof().KeyAmount(), 3);
    EXPECT_EQ(Room().chests.size(), 9u);
    EXPECT_FALSE(Shown(Room().get3KeyButton));
    EXPECT_FALSE(Shown(Room().closeButton));
    EXPECT_TRUE(Room().guideText->ActiveSelf());
    OpenNextChest();
    EXPECT_EQ(Prof().KeyAmount(), 2);
    // A key icon is white while its key is held and faint black once it is spent. With two keys
    // left, icons 0 and 1 are white and icon 2 is faint.
    const Color white{1, 1, 1, 1}, spent{0, 0, 0, 0.2f};
    EXPECT_EQ(Room().keys[0]->color, white);
    EXPECT_EQ(Room().keys[1]->color, white);
    EXPECT_EQ(Room().keys[2]->color, spent);
    OpenNextChest();
    OpenNextChest();
    EXPECT_EQ(Prof().KeyAmount(), 0);
    // With the last key gone the player is offered three more or the way out, and the guide text
    // gives way to them.
    EXPECT_TRUE(Shown(Room().get3KeyButton));
    EXPECT_TRUE(Shown(Room().closeButton));
    EXPECT_FALSE(Room().guideText->ActiveSelf());
    // Each chest paid 50 to 250 gems, in steps of 50 (the best prize comes fifth at the earliest).
    int paid = 0;
    for (const auto& e : trace.OfKind("gems"))
    {
        const int g = e["amount"];
        EXPECT_TRUE(g >= 50 && g <= 250 && g % 50 == 0) << g;
        paid += g;
    }
    // The run paid nothing, so prizes of, say, 50, 100 and 250 must leave exactly 400 coins.
    EXPECT_EQ(Prof().Coins(), paid);
    EXPECT_EQ(Room().gemText->text, std::to_string(paid));
}

TEST_F(LoopFixture, AChestWithoutKeysSaysNeedMoreKeyAndChangesNothing)
{
    ReachViaResult(0.0f, 3, "ChestRoom");
    for (int i = 0; i < 3; ++i)
        OpenNextChest();
    const int coins = Prof().Coins();
    // The three openings took chests 0, 1 and 2, so number 5 is still closed.
    ChestItemView& closed = *Room().chests[5];
    ASSERT_FALSE(closed.Opened());
    // Calls the room directly and not through the button, so the room itself has to refuse a chest
    // without a key.
    Room().OpenChest(&closed);
    Frames(2);
    EXPECT_EQ(Toasts(), std::vector<std::string>{ChestRoom::NEED_MORE_KEY});
    EXPECT_FALSE(closed.Opened());
    EXPECT_EQ(Prof().Coins(), coins);
    EXPECT_EQ(Prof().KeyAmount(), 0);
}

// Whichever chests the player picks, the best prize is in the chest opened as number
// bestPrizeIndex + 1; a skin prize is unlocked and worn and pays no gems.
TEST_F(LoopFixture, TheBestPrizeComesWithTheChosenOpening)
{
    ReachViaResult(0.0f, 3, "ChestRoom");
    // The index counts openings from zero, so 4 means the fifth. It must be set before that
    // opening takes place.
    Room().bestPrizeIndex = 4;
    ASSERT_FALSE(Room().rewardSkin.empty());
    const std::string skin = Room().rewardSkin;
    ASSERT_TRUE(Room().itemPreview);
    EXPECT_EQ(Room().itemPreview->transform.Parent(), &Room().bestPrizeWraper->transform);
    // With a skin as the best prize, its preview stands in the wrapper and the gem model stays
    // hidden.
    EXPECT_FALSE(Room().gemsModel->ActiveSelf());
    for (int i = 0; i < 3; ++i)
        OpenNextChest();
    // Three keys reach only the third opening; the rewarded advert supplies those for the fourth
    // and fifth.
    ASSERT_TRUE(Click("ChestRoom/get3KeyButton"));
    Frames(3);
    EXPECT_EQ(Prof().KeyAmount(), 3);
    EXPECT_FALSE(Shown(Room().get3KeyButton));
    OpenNextChest();
    // Taken after the fourth opening, so that any gems paid by the fifth would show.
    const int coins = Prof().Coins();
    // Remembers the first closed chest, which is the very one the next OpenNextChest call will
    // pick.
    ChestItemView* fifth = nullptr;
    for (const Ref<ChestItemView>& c : Room().chests)
        if (!c->Opened())
        {
            fifth = c.Get();
            break;
        }
    ASSERT_NE(fifth, nullptr);
    OpenNextChest();
    EXPECT_TRUE(fifth->Part(0)->ActiveSelf()) << "the best-prize highlight";
    EXPECT_EQ(fifth->data.itemId, skin);
    EXPECT_TRUE(Shop().Owned(skin));
    EXPECT_EQ(Shop().CurrentSkin(), skin);
    EXPECT_EQ(Prof().Coins(), coins);
    // For a skin, part 3 is shown in place of part 2, the part that carries the gems.
    EXPECT_TRUE(fifth->Part(3)->ActiveSelf());
    EXPECT_FALSE(fifth->Part(2)->ActiveSelf());
}

TEST_F(LoopFixture, WithEverySkinOwnedTheBestPrizeIsFiveHundredToAThousandGems)
{
    // Done before the room is reached, so that it finds no skin left to offer and falls back on
    // gems.
    for (const std::string& s : Shop().Data().skinList)
        Shop().Unlock(s, false);
    ReachViaResult(0.0f, 3, "ChestRoom");
    EXPECT_TRUE(Room().rewardSkin.empty());
    EXPECT_TRUE(Room().gemsModel->ActiveSelf());
    const int best = Room().bestPrize.gem;
    EXPECT_TRUE(best >= 500 && best <= 1000 && best % 100 == 0) << best;
    EXPECT_EQ(Room().bestPrizeText->text, std::to_string(best));
    // Moves the best prize to the very first opening, so one tap must pay the whole amount.
    Room().bestPrizeIndex = 0;
    const int coins = Prof().Coins();
    OpenNextChest();
    EXPECT_EQ(Prof().Coins(), coins + best);
}

TEST_F(LoopFixture, AfterNineChestsNoMoreKeysAreOffered)
{
    ReachViaResult(0.0f, 3, "ChestRoom");
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 3; ++i)
            OpenNextChest();
        // Keys are fetched after the first and second rounds only: three rounds of three chests
        // make nine.
        if (round < 2)
        {
            ASSERT_TRUE(Click("ChestRoom/get3KeyButton"));
            Frames(3);
        }
    }
    EXPECT_EQ(Room().openCount, 9);
    EXPECT_EQ(Prof().KeyAmount(), 0);
    // With no closed chest left, new keys would have no use, so only the way out remains.
    EXPECT_FALSE(Shown(Room().get3KeyButton));
    EXPECT_TRUE(Shown(Room().closeButton));
}

TEST_F(LoopWithFailingAds, WithoutTheAdvertThePlayerStillLeavesAfterThreeChests)
{
    ReachViaResult(0.0f, 3, "ChestRoom");
    for (int i = 0; i < 3; ++i)
        OpenNextChest();
    ASSERT_TRUE(Click("ChestRoom/get3KeyButton"));
    Seconds(1.0f);
    EXPECT_EQ(Prof().KeyAmount(), 0);
    ASSERT_TRUE(Ready("ChestRoom/closeButton"));
    ASSERT_TRUE(Click("ChestRoom/closeButton"));
    // Held by pointer across the scene change, because the panel outlives the screen that showed
    // it.
    LoadingPanel* panel = LoadingPanel::Instance();
    EXPECT_TRUE(panel->loadingObject->ActiveInHierarchy());
    Frames(3);
    EXPECT_FALSE(Loaded("ChestRoom"));
    EXPECT_TRUE(Loaded("Home"));
    Seconds(3.1f);
    EXPECT_FALSE(panel->loadingObject->ActiveInHierarchy());
}

// Opening is a motion, not a swap: the lid flies off, then the prize pops out of the chest.
TEST_F(LoopFixture, AChestOpensWithItsLidAndThePrizePops)
{
    ReachViaResult(0.0f, 3, "ChestRoom");
    ChestItemView& chest = *Room().chests[4];
    // Part 1 is the closed chest, with the lid as its child. Both are only moved or deactivated
    // during the opening, so these references stay usable afterwards.
    SceneObject& closed = *chest.Part(1);
    SceneObject& lid = *closed.transform.Find("Lid")->Owner();
    const float lidY = lid.transform.LocalPosition().y;
    ASSERT_TRUE(chest.Object()->GetComponent<UIButton>()->Click());
    // Six frames are a tenth of a second: the lid is already rising while the closed chest still
    // shows.
    Frames(6);
    EXPECT_TRUE(closed.ActiveSelf());
    EXPECT_GT(lid.transform.LocalPosition().y, lidY);
    Seconds(0.5f);
    EXPECT_FALSE(closed.ActiveSelf());
    SceneObject& gems = *chest.Part(2);
    // About 0.6 seconds after the tap the gems have replaced the closed chest and grown to full
    // size.
    EXPECT_TRUE(gems.ActiveSelf());
    EXPECT_NEAR(gems.transform.LocalScale().x, 1.0f, 1e-3f);
    EXPECT_EQ(gems.transform.GetChild(0)->Owner()->GetComponent<UIText>()->text,
              std::to_string(chest.data.gem));
    // Its prize stays bright, and a tap on it spends no key.
    UIButton* button = chest.Object()->GetComponent<UIButton>();
    EXPECT_TRUE(button->IsInteractable());
    Seconds(0.5f);
    const int keys = Prof().KeyAmount(), coins = Prof().Coins();
    // The button still accepts the tap, but an opened chest must neither pay again nor take a key.
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(Prof().KeyAmount(), keys);
    EXPECT_EQ(Prof().Coins(), coins);
}
