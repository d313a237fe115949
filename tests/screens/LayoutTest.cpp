// Every screen keeps the layout rule in a landscape and a portrait window, in each state a player
// sees it: nothing interactable outside the window or on another control, no text over text.

#include "platform/tween/Tweens.h"
#include "platform/ui/UIAnim.h"
#include "screens/ChestRoom.h"
#include "screens/SceneMaster.h"
#include "tests/screens/ScreensFixture.h"
#include "tests/support/LayoutRules.h"

using namespace sq;

namespace
{
struct WindowCase
{
    const char* name;
    Vector2 size;
};

struct LayoutFixture : ScreensFixture, ::testing::WithParamInterface<WindowCase>
{
    LayoutFixture() : ScreensFixture(AdAnswerMode::Fail, "1", GetParam().size) {}
    // The empty body makes the fixture a complete class; each TEST_P overrides it with its own.
    void TestBody() override {}
    // Until the screen's show animations and its own finite tweens are over.
    void Settle(const char* scene)
    {
        // Gives up quietly after 360 frames. The check starts at the fourth frame, which leaves
        // animations time to begin, and endless tweens are not counted, as they would hold the
        // wait to its limit.
        for (int f = 0; f < 60 * 6; ++f)
        {
            Frames(1);
            Scene* s = world->GetScene(scene);
            if (f > 2 && UIAnim::Running(*world) == 0 && (!s || Tweens::Of(*world).FiniteActiveIn(s) == 0))
                return;
        }
    }
    void Open(SceneID id, const char* scene)
    {
        // Home is closed first so that its widgets don't end up in the dump beside those of the
        // screen under test.
        SceneMaster::Instance()->CloseScene(SceneID::Home);
        SceneMaster::Instance()->OpenScene(id);
        Frames(2);
        ASSERT_TRUE(Loaded(scene));
        Settle(scene);
    }
    void ExpectRuleKept(const char* what)
    {
        const OrderedJson dump = UISystem::DumpLayout(*world);
        EXPECT_EQ(dump["size"][0].get<float>(), GetParam().size.x);
        // An empty dump would have no problems to report, so a minimum of widgets is asked for
        // first.
        EXPECT_GT(dump["widgets"].size(), 3u);
        const auto problems = test::LayoutProblems(dump);
        EXPECT_TRUE(problems.empty()) << what << " at " << GetParam().name << ":\n"
                                      << test::JoinProblems(problems);
    }
};
} // namespace

TEST_P(LayoutFixture, HomeKeepsTheRule)
{
    Settle("Home");
    ExpectRuleKept("Home");
}

TEST_P(LayoutFixture, TheRunsHudKeepsTheRule)
{
    ASSERT_TRUE(Click("Home/StartButton"));
    Prof().SetKeyAmount(3);
    Game().ShowKeyAmount();
    Seconds(1.0f);
    ExpectRuleKept("the HUD with three keys");
}

TEST_P(LayoutFixture, TheResultKeepsTheRuleWonAndLost)
{
    for (bool won : {true, false})
    {
        EndRun(won, 1234);
        Settle("Result");
        ASSERT_TRUE(Ready("Result/gemButton"));
        ExpectRuleKept(won ? "Result, won" : "Result, lost");
        // Loads Gameplay alone, which drops the Result screen before the second, lost run is
        // ended.
        world->LoadScene("Gameplay", LoadSceneMode::Single);
        Frames(3);
    }
}

TEST_P(LayoutFixture, TheRewardSkinScreenKeepsTheRule)
{
    Open(SceneID::RewardSkin, "RewardSkin");
    ExpectRuleKept("RewardSkin");
}

TEST_P(LayoutFixture, TheChestRoomKeepsTheRuleBeforeAndAfterTheKeys)
{
    Prof().SetKeyAmount(3);
    Open(SceneID::ChestRoom, "ChestRoom");
    ExpectRuleKept("ChestRoom at the start");
    ChestRoom* room = Screen<ChestRoom>("ChestRoom");
    for (int i = 0; i < 3; ++i)
        room->OpenChest(room->chests[static_cast<size_t>(i * 4)].Get());
    Settle("ChestRoom");
    ExpectRuleKept("ChestRoom with the keys spent");
}

// Each test runs once per window, and the lambda puts the window's name into the test's name,
// where GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, LayoutFixture,
                         ::testing::Values(WindowCase{"Landscape", {1280.0f, 720.0f}},
                                           WindowCase{"Portrait", {720.0f, 1280.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });
