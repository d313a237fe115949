/*
 * Boots the game and works its debug overlay from outside, by tapping widgets and pressing keys,
 * then reads the results from the player's data, the trace and the ImGui draw data. The usual path
 * is Boot, then Show, then a widget looked up by its label and tapped. The overlay has to be shown
 * before a widget can be found, since nothing is built while it is hidden. Gems, keys and skin
 * progress are read straight after the tap, while a change of level is given some frames first.
 */
#include "screens/GameDebug.h"

#include "platform/render/Renderers.h"
#include "platform/ui/DebugGui.h"
#include "platform/ui/UICanvas.h"
#include "tests/screens/ScreenKit.h"

#include <imgui.h>

using namespace sq;

namespace
{
struct GameDebugTest : ScreenKit
{
    GameDebug& Overlay()
    {
        GameDebug* d = world->FindObjectOfType<GameDebug>();
        EXPECT_NE(d, nullptr) << "the boot scene carries the overlay";
        return *d;
    }
    // Shows the overlay and lets its panel find its size (ImGui measures a new window first).
    void Show()
    {
        Overlay().debug = true;
        Frames(3);
    }
    const DebugGui::Widget* Widget(const std::string& label)
    {
        DebugGui* gui = DebugGui::Find(*world);
        return gui ? gui->FindWidget(label) : nullptr;
    }
    // The tap lands on the centre of the widget's rectangle. A missing label ends only this
    // helper; the calling test goes on.
    void Press(const std::string& label)
    {
        const DebugGui::Widget* w = Widget(label);
        ASSERT_NE(w, nullptr) << label;
        Vector2 c = w->rect.Center();
        TapAt(c.x, c.y);
    }
    // The tests compare this count with one taken earlier, so the loads made by booting don't
    // matter.
    int SceneLoads()
    {
        int n = 0;
        for (const auto& e : trace.OfKind("scene"))
            n += e["name"] == "Gameplay" && e["op"] == "load";
        return n;
    }
};
} // namespace

TEST_F(GameDebugTest, HiddenByDefaultAndThenNothingIsBuilt)
{
    Boot();
    EXPECT_FALSE(Overlay().debug);
    Seconds(0.5f);
    EXPECT_EQ(DebugGui::Find(*world), nullptr) << "no interface, no buttons";
}

TEST_F(GameDebugTest, TheReadoutAndTheButtonsSitWhereTheyBelongAtBothWindowShapes)
{
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Boot(w, h);
        Show();
        const DebugGui::Widget* label = Widget(Overlay().FrameTimeText());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->rect.x, 0.0f);
        EXPECT_EQ(label->rect.y, 0.0f);
        EXPECT_EQ(label->rect.width, static_cast<float>(w));
        // Whole-number division drops the remainder: 720 gives a height of 14, 1280 gives 25.
        EXPECT_EQ(label->rect.height, static_cast<float>(h * 2 / 100));
        const DebugGui::Widget* next = Widget("Next");
        const DebugGui::Widget* prev = Widget("Prev");
        ASSERT_NE(next, nullptr);
        ASSERT_NE(prev, nullptr);
        // The buttons sit flush in the bottom corners: at 1280x720 Next starts at 1130, 650, and
        // at 720x1280 it starts at 570, 1210.
        EXPECT_EQ(next->rect.x, w - 150.0f);
        EXPECT_EQ(next->rect.y, h - 70.0f);
        EXPECT_EQ(next->rect.width, 150.0f);
        EXPECT_EQ(next->rect.height, 70.0f);
        EXPECT_EQ(prev->rect.x, 0.0f);
        EXPECT_EQ(prev->rect.y, h - 70.0f);
        const DebugGui::Widget* panel = Widget("Level tools");
        ASSERT_NE(panel, nullptr);
        EXPECT_LE(panel->rect.x + panel->rect.width, static_cast<float>(w));
    }
}

TEST_F(GameDebugTest, TheReadoutSettlesOnSixteenPointSevenMillisecondsAtSixtyFramesASecond)
{
    Boot();
    Seconds(2.0f);
    EXPECT_EQ(Overlay().FrameTimeText(), "16.7 ms (60 fps)");
    // An object built outside the world has had no frame yet, so its frame time is still zero.
    GameDebug fresh;
    EXPECT_EQ(fresh.FrameTimeText(), "0.0 ms (0 fps)") << "no division by a zero frame time";
}

TEST_F(GameDebugTest, NextAndPrevWalkTheLevelsAndPrevStopsAtTheFirst)
{
    Boot();
    Show();
    ASSERT_EQ(Player().Level(), 1);
    EXPECT_FALSE(Widget("Prev")->enabled);
    int loads = SceneLoads();
    Press("Prev");
    Frames(2);
    EXPECT_EQ(Player().Level(), 1);
    EXPECT_EQ(SceneLoads(), loads) << "no new run at level 0";

    Press("Next");
    Frames(2);
    EXPECT_EQ(Player().Level(), 2);
    EXPECT_EQ(SceneLoads(), loads + 1);
    EXPECT_TRUE(store.GetString("user.dat").find("\"level\":2") != std::string::npos) << "saved at once";
    Seconds(0.5f);
    Press("Next");
    Seconds(0.5f);
    Press("Prev");
    Frames(2);
    EXPECT_EQ(Player().Level(), 2);
    // Three loads since the baseline: Next to level 2, Next to 3 and Prev back to 2.
    EXPECT_EQ(SceneLoads(), loads + 3);
}

TEST_F(GameDebugTest, TheToolPanelJumpsGivesAndFills)
{
    Boot();
    Show();
    int coins = Player().Coins(), keys = Player().KeyAmount();
    Press("+1000 gems");
    EXPECT_EQ(Player().Coins(), coins + 1000);
    Press("+1 key");
    Press("+3 keys");
    EXPECT_EQ(Player().KeyAmount(), keys + 4);
    Press("Fill skin progress");
    EXPECT_FLOAT_EQ(Player().SkinProgress(), 1.0f);

    Overlay().jumpLevel = 17;
    Press("Go");
    Frames(2);
    EXPECT_EQ(Player().Level(), 17);
}

TEST_F(GameDebugTest, TheHudCanBeHiddenAndTriggerVolumesDrawn)
{
    Boot();
    Show();
    // Sums the active canvases of the Gameplay scene, so zero means that none is left showing, and
    // canvases of other scenes don't count.
    auto hudShown = [&]
    {
        int shown = 0;
        for (Scene* s : world->LoadedScenes())
            if (s->Name() == "Gameplay")
                for (SceneObject* root : s->Roots())
                {
                    std::vector<UICanvas*> canvases;
                    root->GetComponentsInChildren(canvases, true);
                    for (UICanvas* c : canvases)
                        shown += c->Object()->ActiveInHierarchy();
                }
        return shown;
    };
    ASSERT_GT(hudShown(), 0);
    Press("HUD");
    EXPECT_EQ(hudShown(), 0);
    Press("HUD");
    EXPECT_GT(hudShown(), 0);

    // Runs a frame, then calls Finish to get at its draw data. The result stays zero when there is
    // no data or the background list is not part of it.
    auto backgroundVertices = [&]
    {
        Frames(1);
        ImDrawData* data = DebugGui::Find(*world)->Finish();
        int n = 0;
        for (int i = 0; data && i < data->CmdListsCount; ++i)
            if (data->CmdLists[i] == ImGui::GetBackgroundDrawList()) n = data->CmdLists[i]->VtxBuffer.Size;
        return n;
    };
    EXPECT_EQ(backgroundVertices(), 0);
    Press("Trigger volumes");
    EXPECT_TRUE(Overlay().showTriggerVolumes);
    // The blob's six parts at least, twelve edges each.
    EXPECT_GE(backgroundVertices(), 6 * 12 * 4);
}

TEST_F(GameDebugTest, F3TogglesTheOverlay)
{
    Boot();
    input.OnKeyDown(Key::F3);
    Frames(1);
    input.OnKeyUp(Key::F3);
    Frames(2);
    EXPECT_TRUE(Overlay().debug);
    EXPECT_NE(Widget("Next"), nullptr);
    input.OnKeyDown(Key::F3);
    Frames(1);
    EXPECT_FALSE(Overlay().debug);
}

TEST(GameDebugNames, ScreenshotsCarryTheLevelInThreeDigits)
{
    // Three digits is a minimum width: shorter numbers get leading zeros, longer ones keep all
    // their digits.
    EXPECT_EQ(GameDebug::ScreenshotName(1), "level_001.png");
    EXPECT_EQ(GameDebug::ScreenshotName(42), "level_042.png");
    EXPECT_EQ(GameDebug::ScreenshotName(1234), "level_1234.png");
}
