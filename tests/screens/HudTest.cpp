/*
 * Checks the display shown during a run: the progress marker, the level numbers and the key slots.
 * The marker is tested first as a plain function, then set by hand, then driven by a run, and each
 * time a fraction from 0 to 1 maps onto 610 units. The key tests change the profile first and then
 * call ShowKeyAmount, and they time the display and its fade by letting seconds pass.
 */
#include "screens/Hud.h"

#include "level/Level.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "screens/HomeScene.h"
#include "tests/screens/ScreensFixture.h"

using namespace sq;

TEST(HudRules, TheMarkerTravelsSixHundredTenUnitsAndNeverLeavesTheTrack)
{
    // The position is 610 times the fraction, held to the track: 0.25 gives 152.5, -0.3 gives 0
    // and 1.7 gives 610.
    const std::pair<float, float> cases[] = {{0.0f, 0.0f},    {0.5f, 305.0f}, {1.0f, 610.0f},
                                             {0.25f, 152.5f}, {-0.3f, 0.0f},  {1.7f, 610.0f}};
    for (auto [fraction, x] : cases)
        EXPECT_FLOAT_EQ(Hud::MarkerX(fraction), x) << fraction;
}

namespace
{
struct HudFixture : ScreensFixture
{
    explicit HudFixture(const std::string& level = "1") : ScreensFixture(AdAnswerMode::Reward, level) {}
    Hud& H()
    {
        EXPECT_TRUE(Game().hud);
        return *Game().hud;
    }
};
// GoogleTest builds a fixture without arguments, so another starting level needs a class of its
// own.
struct HudAtLevelSeven : HudFixture
{
    HudAtLevelSeven() : HudFixture("7") {}
};
} // namespace

TEST_F(HudFixture, TheMarkerFollowsTheRunAndKeepsItsHeight)
{
    UIRect& arrow = *H().progressArrow;
    const float y = arrow.AnchoredPosition().y;
    for (auto [fraction, x] : {std::pair{0.5f, 305.0f}, {0.0f, 0.0f}, {2.0f, 610.0f}, {-1.0f, 0.0f}})
    {
        H().SetProgress(fraction);
        EXPECT_FLOAT_EQ(arrow.AnchoredPosition().x, x) << fraction;
        EXPECT_FLOAT_EQ(arrow.AnchoredPosition().y, y);
    }
    // On the screen the marker's centre runs from the track's start to its end.
    Frames(1);
    H().SetProgressVisible(true);
    UIRect& track = *arrow.ParentRect();
    for (float fraction : {0.0f, 1.0f})
    {
        H().SetProgress(fraction);
        Frames(1);
        const Rect t = track.ScreenRect(), a = arrow.ScreenRect();
        // The marker's centre, not its left edge, is what meets the track's ends, within one
        // pixel.
        EXPECT_NEAR(a.x + 0.5f * a.width, fraction == 0.0f ? t.x : t.x + t.width, 1.0f) << fraction;
    }
}

TEST_F(HudFixture, TheRunDrivesTheMarkerFromStartToFinish)
{
    ASSERT_TRUE(Click("Home/StartButton"));
    Frames(2);
    EXPECT_TRUE(H().ProgressVisible());
    Level& level = *Game().GetLevel();
    const float x0 = H().progressArrow->AnchoredPosition().x;
    Seconds(3.0f);
    // The expected fraction is worked out from the level's own distances over its length. The
    // marker may differ from it by 2 percent of the track, or 12.2 units.
    const float fraction = Clamp01((level.totalPartTravelDistance + level.travelDistance) / level.Length());
    EXPECT_GT(H().progressArrow->AnchoredPosition().x, x0);
    EXPECT_NEAR(H().progressArrow->AnchoredPosition().x, 610.0f * fraction, 610.0f * 0.02f);
}

TEST_F(HudAtLevelSeven, TheLevelNumberIsTheLevelPlayedNotTheProfilesNext)
{
    // The profile stays at 1 while the run was started at 7, so a display that read the profile
    // would fail here.
    EXPECT_EQ(Prof().Level(), 1);
    EXPECT_EQ(H().levelProgressText->text, "7");
    EXPECT_EQ(H().startLevelText->text, "7");
    EXPECT_EQ(H().endLevelText->text, "8");
    HomeScene* home = Screen<HomeScene>("Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->levelText->text, "LEVEL 7");
}

// The owned-key icon fills its slot exactly, before, during and after the pop of the newest key.
TEST_F(HudFixture, KeyIconsAreTheSizeOfTheirSlots)
{
    Transform& slots = H().keyGroup->transform();
    for (int k : {1, 2, 3})
    {
        Prof().SetKeyAmount(k);
        Game().ShowKeyAmount();
        for (float wait : {0.5f, 1.0f})
        {
            Seconds(wait);
            // Counting starts at 1 because the slots are children 1 to 3 of the group, each with
            // its icon as first child.
            for (int i = 1; i <= 3; ++i)
            {
                UIRect* slot = slots.GetChild(i)->Owner()->GetComponent<UIRect>();
                UIRect* icon = slots.GetChild(i)->GetChild(0)->Owner()->GetComponent<UIRect>();
                const Rect s = slot->ScreenRect(), o = icon->ScreenRect();
                EXPECT_NEAR(o.width, s.width, 0.5f) << "k=" << k << " slot " << i;
                EXPECT_NEAR(o.height, s.height, 0.5f) << "k=" << k << " slot " << i;
                // Never bigger than a pop's overshoot of the slot's own size.
                const float px = UICanvas::RootOf(*slot->Object())->ScaleFactor();
                EXPECT_LE(s.width, 1.15f * slot->Size().x * px) << "k=" << k << " slot " << i;
            }
        }
        Seconds(4.0f);
        EXPECT_FLOAT_EQ(H().keyGroup->alpha, 0.0f);
    }
}

TEST_F(HudFixture, ANewKeyShowsTheSlotsAgainEvenWhileTheyFade)
{
    Prof().SetKeyAmount(1);
    Game().ShowKeyAmount();
    // The second call comes 3.6 seconds after the first. Full alpha is expected one second later,
    // and zero 4.5 seconds after the second call.
    Seconds(3.6f);
    Prof().SetKeyAmount(2);
    Game().ShowKeyAmount();
    // The first key's fade-out must not cut the second display short.
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(H().keyGroup->alpha, 1.0f);
    Seconds(3.5f);
    EXPECT_FLOAT_EQ(H().keyGroup->alpha, 0.0f);
}
