/*
 * Plays the Gameplay scene frame by frame and checks what a run leaves behind: the current state,
 * the hud, the profile and the run report. The fixture sets up the application's backends, loads
 * level 1 and steps two frames, so its tests begin in Init with the Home scene open. They then act
 * on the game through its static instance and step the world until the effect has had time to
 * show. The payout test needs no world, and the fallback test builds its own to ask for a level
 * that cannot be built.
 */
#include "run/Gameplay.h"

#include "elements/GateElement.h"
#include "elements/Pickups.h"
#include "elements/WinTrigger.h"
#include "level/Element.h"
#include "level/FinishStage.h"
#include "level/Level.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "player/Blob.h"
#include "player/Character.h"
#include "profile/Profile.h"
#include "run/RunReport.h"
#include "screens/Hud.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
// The gameplay scene from the assets, over a memory store and the recording audio backend.
struct GameplayFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the world goes first, while the store and the
    // audio that Application points to still exist.
    MemorySettingsStore store;
    RecordingAudio audio;
    std::unique_ptr<World> world;

    // The backends and the level option are set before the scene is loaded, so that they are in
    // place for whatever reads them during the load.
    GameplayFixture()
    {
        world = std::make_unique<World>();
        world->MakeCurrent();
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        Application::SetHeadless(true);
        Application::SetOption("level", "1");
        UseSceneFiles(*world);
        world->LoadScene("Gameplay", LoadSceneMode::Single);
        Frames(2);
    }
    // A frame is a sixtieth of a second, so 60 * 5 in a test means five seconds of game time.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            world->Frame(1.0f / 60.0f);
    }
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function returning a reference.
    Gameplay& Game()
    {
        EXPECT_NE(Gameplay::Instance, nullptr);
        return *Gameplay::Instance;
    }
};
} // namespace

TEST(GameplayPayout, SizeBonusIsSinglePrecisionWithHalvesToEven)
{
    // 0.125 and 0.375 give exactly 12.5 and 37.5, and these halves go to the even neighbours 12
    // and 38; rounding halves up would give 13 for the first. 0.7f lies just below 0.7, so cutting
    // off the exact product would give 69 where 70 is due.
    struct Case
    {
        float size;
        int gems;
    } cases[] = {{1.5f, 150}, {1.0f, 100}, {0.7f, 70}, {0.125f, 12}, {0.375f, 38}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Gameplay::SizeBonus(c.size), c.gems) << c.size;
}

TEST_F(GameplayFixture, InitOpensHomeAndPlayStartsTheRun)
{
    EXPECT_EQ(Game().States().CurrentStateKey(), Gameplay::GameState::Init);
    EXPECT_TRUE(Game().LevelReady());
    EXPECT_TRUE(world->IsSceneLoaded("Home"));
    ASSERT_TRUE(Game().hud);
    EXPECT_FALSE(Game().hud->ProgressVisible());
    ASSERT_TRUE(UISystem::ClickByPath(*world, "Home/StartButton"));
    // The state and the loaded scenes are checked only after the click has had two frames to take
    // effect.
    Frames(2);
    EXPECT_EQ(Game().States().CurrentStateKey(), Gameplay::GameState::Play);
    EXPECT_TRUE(Game().IsPlaying());
    EXPECT_FALSE(world->IsSceneLoaded("Home"));
    EXPECT_TRUE(Game().hud->ProgressVisible());
}

TEST_F(GameplayFixture, UnregisteredStateRaisesAndChangesNothing)
{
    for (auto s : {Gameplay::GameState::Pause, Gameplay::GameState::Resume, Gameplay::GameState::Revive})
    {
        try
        {
            Game().ChangeState(s);
            FAIL() << "no error for " << Gameplay::StateName(s);
        }
        catch (const StateError& e)
        {
            // The text is compared in full, odd wording included, so changing the message means
            // changing this test as well.
            EXPECT_EQ(std::string(e.what()),
                      "State " + Gameplay::StateName(s) + " selectionMode exist in state stack");
        }
        EXPECT_EQ(Game().States().CurrentStateKey(), Gameplay::GameState::Init);
    }
}

TEST_F(GameplayFixture, RunningOutOfSectionsWinsWithoutAFinishStage)
{
    // Nothing on the track and no win trigger: the sections simply run out.
    for (Element* e : Game().GetLevel()->Object()->GetComponentsInChildren<Element>(true))
        world->Destroy(e->Object());
    world->Destroy(Game().GetLevel()->Object()->GetComponentInChildren<WinTrigger>()->Object());
    Frames(1);
    // Capturing starts before Play, so the analytics events of the whole run are recorded, the win
    // included.
    TraceCapture capture;
    Game().Play();
    // The guard allows 7200 frames, two minutes of game time; a run that never ends then fails the
    // state check below and does not hang the test.
    int guard = 0;
    while (Game().States().CurrentStateKey() == Gameplay::GameState::Play && guard++ < 60 * 120)
        Frames(1);
    EXPECT_EQ(Game().States().CurrentStateKey(), Gameplay::GameState::Win);
    EXPECT_FALSE(Game().Finished()); // the level's own path does not land
    EXPECT_FALSE(Game().GetFinishStage()->Object()->ActiveSelf());
    EXPECT_EQ(Profile::Instance()->Level(), 2);
    bool winEvent = false;
    // The event carries the number of the level just won, 1, although the profile has already
    // moved on to 2.
    for (const auto& e : capture.OfKind("analytics"))
        winEvent = winEvent || e["name"] == "win_1";
    EXPECT_TRUE(winEvent);
    EXPECT_EQ(RunReport::Current().outcome, "win");
    // With the elements gone there was nothing to collect, so the size bonus is the whole of the
    // earnings.
    EXPECT_EQ(Game().EarnedGem, Gameplay::SizeBonus(Game().GetCharacter()->GetBlob()->Size()));
}

TEST_F(GameplayFixture, LandingHappensOnceAndEndsInWin)
{
    Game().Play();
    Frames(30);
    Game().Land();
    EXPECT_TRUE(Game().Finished());
    EXPECT_TRUE(Game().GetFinishStage()->Object()->ActiveSelf());
    // The stage's place is kept from the first landing; a second Land that placed the stage again
    // would show as a difference.
    Vector3 stage = Game().GetFinishStage()->transform().Position();
    Game().Land(); // a second trigger changes nothing
    EXPECT_EQ(Game().GetFinishStage()->transform().Position(), stage);
    int guard = 0;
    while (Game().States().CurrentStateKey() != Gameplay::GameState::Win && guard++ < 60 * 20)
        Frames(1);
    EXPECT_EQ(Game().States().CurrentStateKey(), Gameplay::GameState::Win);
    EXPECT_EQ(Game().GetCharacter()->transform().Parent(), &Game().GetFinishStage()->transform());
}

TEST_F(GameplayFixture, SpeedChangesRestoreTheSectionSpeed)
{
    Game().Play();
    Frames(1);
    float section = Game().GetLevel()->CurrentPart()->speed;
    Game().SpeedUp();
    EXPECT_FLOAT_EQ(Game().Speed(), section * 1.7f);
    // Two frames past five seconds the boost has worn off. The run may be in another section by
    // then, so the speed is compared with the current part's and not with the one read at the
    // start.
    Frames(60 * 5 + 2);
    EXPECT_FLOAT_EQ(Game().Speed(), Game().GetLevel()->CurrentPart()->speed);
    Game().SetSpeed(section * 0.5f);
    Game().SpeedDown(); // already below 80 %: nothing
    EXPECT_FLOAT_EQ(Game().Speed(), section * 0.5f);
    Game().SetSpeed(section);
    Game().SpeedDown();
    EXPECT_FLOAT_EQ(Game().Speed(), section * 0.8f);
}

TEST_F(GameplayFixture, KeyDisplayShowsOwnedKeysAndPopsTheNewest)
{
    Transform& slots = Game().hud->keyGroup->transform();
    // Four keys are more than the three slots: all slots are lit and none is shrunk, because no
    // slot number equals 4. With no keys, none is lit or shrunk.
    for (int k : {0, 1, 3, 4})
    {
        Profile::Instance()->SetKeyAmount(k);
        Game().ShowKeyAmount();
        Frames(1);
        for (int i = 1; i <= 3; ++i)
        {
            EXPECT_EQ(slots.GetChild(i)->GetChild(0)->Owner()->ActiveSelf(), i <= k)
                << "k=" << k << " slot " << i;
            // A frame after the display opens, the newest key is still growing to full size. With
            // k = 2, slots 1 and 2 are lit and only slot 2 is below full scale.
            EXPECT_EQ(slots.GetChild(i)->LocalScale().x < 1.0f, i == k) << "k=" << k << " slot " << i;
        }
        Frames(60 * 5);
        EXPECT_FLOAT_EQ(Game().hud->keyGroup->alpha, 0.0f);
    }
}

TEST_F(GameplayFixture, ProgressMarkerStaysInsideTheBar)
{
    Game().Play();
    // Three times the level's length would carry an unclamped marker far past the end. DoFrame is
    // called directly, so no world frame comes between setting the distance and reading the
    // marker.
    Game().GetLevel()->travelDistance = Game().GetLevel()->Length() * 3.0f;
    Game().DoFrame();
    EXPECT_LE(Game().hud->progressArrow->AnchoredPosition().x, 610.0f);
    EXPECT_GE(Game().hud->progressArrow->AnchoredPosition().x, 0.0f);
}

// Where the application allows it (the window runner) a level that cannot be built falls back to
// catalogue level 1; otherwise (the headless runner) the run cannot start.
TEST_F(GameplayFixture, TheBubbleMaterialDressesEveryGrowthPickupAndEveryGateHiddenOnesToo)
{
    auto bubble = std::make_shared<Material>();
    Game().SetBubbleElementMaterial(bubble);
    const auto gates = Game().Object()->GetComponentsInChildren<GateElement>(true);
    const auto pickups = Game().Object()->GetComponentsInChildren<BlobElement>();
    // Both lists must hold something, or the loops below would pass without checking anything.
    ASSERT_FALSE(gates.empty());
    ASSERT_FALSE(pickups.empty());
    int hidden = 0;
    for (GateElement* gate : gates)
    {
        // Counting the inactive gates proves that the check reached them and did not pass on the
        // visible ones alone.
        hidden += !gate->Object()->ActiveInHierarchy();
        ASSERT_TRUE(gate->render);
        EXPECT_EQ(gate->render->SharedMaterial(), bubble) << gate->Object()->Path();
    }
    EXPECT_GT(hidden, 0); // the finish's gates wait for the finish
    for (BlobElement* pickup : pickups)
    {
        ASSERT_TRUE(pickup->render);
        EXPECT_EQ(pickup->render->SharedMaterial(), bubble) << pickup->Object()->Path();
    }
}

TEST(GameplayFallback, WindowFallsBackToLevelOneAndHeadlessRefuses)
{
    for (bool fallBack : {true, false})
    {
        MemorySettingsStore store;
        RecordingAudio audio;
        {
            // The world lives in an inner block so that it is gone before the store and audio of
            // this pass, and before the next pass makes its own.
            World world;
            world.MakeCurrent();
            Application::SetStore(&store);
            Application::SetAudio(&audio);
            Application::SetFallsBackToFirstLevel(fallBack);
            Application::SetOption("level", "999");
            UseSceneFiles(world);
            world.LoadScene("Gameplay", LoadSceneMode::Single);
            for (int i = 0; i < 3; ++i)
                world.Frame(1.0f / 60.0f);
            ASSERT_NE(Gameplay::Instance, nullptr);
            EXPECT_EQ(Gameplay::Instance->LevelReady(), fallBack);
            // Nobody starts or ends the fallback run in these three frames, and its outcome reads
            // timeout; the refused run reads error already.
            EXPECT_EQ(RunReport::Current().outcome, fallBack ? "timeout" : "error");
            EXPECT_EQ(Profile::Instance()->Level(), 1); // the profile's level is left alone
        }
    }
}
