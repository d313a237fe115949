/*
 * Tests small screen components in worlds built by hand instead of loaded from assets. WidgetWorld
 * supplies a canvas, an input state and a fixed frame step; its tests attach a component, feed it
 * time or pointer events and look at callbacks, visibility and position. Objects whose components
 * read fields on waking are kept inactive until those fields are set. The last test works without
 * that fixture: it makes its own world per case, with a scene builder that leaves out the widgets
 * a screen needs.
 */
#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UISystem.h"
#include "screens/AntiDoubleClick.h"
#include "screens/ChestRoom.h"
#include "screens/CollectAnimation.h"
#include "screens/ResultScene.h"
#include "screens/RewardSkin.h"
#include "screens/SceneMaster.h"
#include "screens/SmallWidgets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

using namespace sq;

namespace
{
// A world with one canvas of 1080x1080 units over a 1080x1080 window: one unit per pixel.
struct WidgetWorld : ::testing::Test
{
    World world;
    InputState input;
    SceneObject* canvas = nullptr;

    // Input is connected and a scene created before the canvas object is made; the closing frame
    // lets the canvas take its size before a test adds children.
    WidgetWorld()
    {
        world.MakeCurrent();
        input.SetScreenSize(1080, 1080);
        Application::SetInput(&input);
        UISystem::Of(world).SetInput(&input);
        world.CreateScene("Gameplay");
        canvas = world.CreateObject("Canvas");
        auto* c = canvas->AddComponent<UICanvas>();
        c->referenceResolution = {1080.0f, 1080.0f};
        Frames(1);
    }
    // The input state is declared after the world and so is destroyed before it; detaching it
    // keeps the UI from holding a dead pointer while the world goes down.
    ~WidgetWorld() override { UISystem::Of(world).SetInput(nullptr); }
    SceneObject* Child(SceneObject* parent, const std::string& name, Vector2 pos, Vector2 size)
    {
        SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&parent->transform, false);
        UIRect* r = UIRect::Require(*o);
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return o;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            input.BeginFrame();
            world.Frame(1.0f / 60.0f);
        }
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
};

struct Arrivals
{
    std::vector<std::pair<double, float>> steps; // (time, fraction)
    // Stays at -1 when completion is not reported, which no expected time can match.
    double completed = -1.0;
};

// Puts the burst at the canvas centre and the target at an offset from there, so that offset alone
// decides the flight distance. The returned component has already had one frame.
CollectAnimation* MakeBurst(WidgetWorld& w, Vector2 targetAt, int amount)
{
    SceneObject* target = w.Child(w.canvas, "Target", targetAt, {50, 50});
    SceneObject* burst = w.Child(w.canvas, "Burst", {0, 0}, {10, 10});
    // Built as a layout is: the component wakes with its fields and icon template in place.
    burst->SetActive(false);
    w.Child(burst, "Icon", {0, 0}, {40, 40})->AddComponent<UIPicture>();
    auto* anim = burst->AddComponent<CollectAnimation>();
    anim->amount = amount;
    anim->radius = 100.0f;
    anim->target = target;
    burst->SetActive(true);
    w.Frames(1);
    return anim;
}
} // namespace

TEST_F(WidgetWorld, CollectAnimationReportsEveryArrivalInOrderAndCompletesBeforeTheLast)
{
    // 540 units (5.4 UI metres) at 10 metres per second: 0.54 s of flight.
    CollectAnimation* anim = MakeBurst(*this, {540, 0}, 10);
    ASSERT_EQ(anim->icons.size(), 10u);
    for (const auto& icon : anim->icons)
        EXPECT_FALSE(icon->ActiveSelf());
    // The template was the first child created under the burst, so it sits at index 0.
    EXPECT_FALSE(anim->transform().GetChild(0)->Owner()->ActiveSelf()) << "the template stays hidden";
    EXPECT_NEAR(anim->TravelSeconds(10.0f), 0.54f, 1e-3f);
    Arrivals a;
    const double t0 = world.time.time;
    anim->Collect([&] { a.completed = world.time.time - t0; },
                  [&](float p) { a.steps.emplace_back(world.time.time - t0, p); }, 10.0f);
    // Well beyond the last expected arrival at 1.86 s, so an extra step would show up in the
    // count.
    Seconds(3.0f);
    ASSERT_EQ(a.steps.size(), 10u);
    for (size_t i = 0; i < a.steps.size(); ++i)
    {
        // Ten icons give fractions of i/9: the first reports 0 and the last exactly 1.
        EXPECT_NEAR(a.steps[i].second, static_cast<float>(i) / 9.0f, 1e-6f);
        // Flight, then 0.6 s of burst, then 0.08 s per icon: icon 5 is due at 0.54 + 0.6 + 0.4 =
        // 1.54 s. The tolerance of 0.04 s is a little over two frames.
        EXPECT_NEAR(a.steps[i].first, 0.54 + 0.6 + 0.08 * static_cast<double>(i), 0.04) << i;
    }
    // 0.54 + 0.6 + 0.5 against 0.54 + 0.6 + 0.72 for the last arrival.
    EXPECT_NEAR(a.completed, 0.54 + 1.1, 0.04);
    EXPECT_NEAR(a.steps.back().first - a.completed, 0.22, 0.04);
    for (const auto& icon : anim->icons)
        EXPECT_FALSE(icon->ActiveSelf()) << "icons hide as they arrive";
}

TEST_F(WidgetWorld, CollectAnimationOntoItsOwnSpotArrivesRightAfterTheBurst)
{
    // The target is where the burst is, so the distance is zero and the flight term drops out:
    // four arrivals from 0.6 s to 0.84 s.
    CollectAnimation* anim = MakeBurst(*this, {0, 0}, 4);
    Arrivals a;
    const double t0 = world.time.time;
    // An empty completion callback has to be accepted.
    anim->Collect(
        {}, [&](float p) { a.steps.emplace_back(world.time.time - t0, p); }, 10.0f);
    Seconds(1.5f);
    ASSERT_EQ(a.steps.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(a.steps[i].first, 0.6 + 0.08 * static_cast<double>(i), 0.04) << i;
}

TEST_F(WidgetWorld, CollectAnimationStartsByItselfAfterItsDelay)
{
    CollectAnimation* anim = MakeBurst(*this, {100, 0}, 3);
    int steps = 0, completes = 0;
    anim->stepEvent.AddListener([&](float) { ++steps; });
    anim->completeEvent.AddListener([&] { ++completes; });
    // The component woke inside MakeBurst with these fields unset, so it is switched off and on
    // below to start again with them.
    anim->autoStart = true;
    anim->delay = 2.0f;
    anim->Object()->SetActive(false);
    anim->Object()->SetActive(true);
    // Just short of the 2 s delay: nothing may have run yet.
    Seconds(1.9f);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(anim->Running());
    Seconds(2.0f);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
}

// A guarded control ignores taps, by pointer or by code, for its guard time after each tap.
TEST_F(WidgetWorld, AGuardedButtonTakesOneTapPerGuardTime)
{
    SceneObject* o = Child(canvas, "Button", {0, 0}, {200, 100});
    // Kept inactive while the parts are added, so the guard wakes with the button already beside
    // it.
    o->SetActive(false);
    o->AddComponent<UIPicture>();
    auto* button = o->AddComponent<UIButton>();
    o->AddComponent<AntiDoubleClick>();
    o->SetActive(true);
    int taps = 0;
    button->onClick.AddListener([&] { ++taps; });
    Frames(1);
    // Press and release fall in separate frames. The point is the middle of the 1080 pixel window,
    // where the button is centred.
    auto tap = [&]
    {
        input.BeginFrame();
        input.OnPointerDown({540, 540});
        world.Frame(1.0f / 60.0f);
        input.BeginFrame();
        input.OnPointerUp({540, 540});
        world.Frame(1.0f / 60.0f);
    };
    tap();
    EXPECT_EQ(taps, 1);
    Seconds(0.5f);
    // Half a second after the counted tap, both a pointer tap and a click by code are refused and
    // the count stays at 1.
    tap();
    EXPECT_FALSE(UISystem::ClickByPath(world, "Canvas/Button"));
    EXPECT_EQ(taps, 1);
    // Brings the time since the counted tap to about 1.1 s, so the next one is taken.
    Seconds(0.6f);
    tap();
    EXPECT_EQ(taps, 2);
    // Hidden by its own tap, the control is usable again when shown after the guard time.
    o->SetActive(false);
    Seconds(1.1f);
    o->SetActive(true);
    EXPECT_TRUE(UISystem::ClickByPath(world, "Canvas/Button"));
    EXPECT_EQ(taps, 3);
}

TEST_F(WidgetWorld, TheSmallBehaviours)
{
    SceneObject* camObject = world.CreateObject("Camera");
    auto* cam = camObject->AddComponent<Camera>();
    // A tilted camera, because a board that did nothing would already match an unrotated one.
    camObject->transform.SetRotation(Quaternion(glm::radians(Vector3(20, 30, 0))));
    camObject->AddComponent<EnableDepth>();
    SceneObject* board = world.CreateObject("Board");
    board->AddComponent<BillboardObject>();
    SceneObject* marker = Child(canvas, "Marker", {0, 0}, {20, 20});
    SceneObject* cursorObject = world.CreateObject("Cursor");
    cursorObject->SetActive(false);
    // The marker is assigned before the cursor object wakes, since waking is what hides it.
    cursorObject->AddComponent<CustomCursor>()->customCursor = marker;
    cursorObject->SetActive(true);
    EXPECT_FALSE(marker->ActiveSelf());
    Frames(2);
    EXPECT_TRUE(cam->depthTexture);
    const Quaternion q = board->transform.Rotation(), c = camObject->transform.Rotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(glm::dot(q, c)), 1.0f, 1e-5f);
    input.BeginFrame();
    input.OnPointerMove({300, 200});
    world.Frame(1.0f / 60.0f);
    // With one unit per pixel the pointer position can be compared directly with the marker's.
    EXPECT_NEAR(marker->transform.Position().x, 300.0f, 1e-3f);
    EXPECT_NEAR(marker->transform.Position().y, 200.0f, 1e-3f);
}

namespace
{
// The scene names the test's builder agrees to build; the lookup passed beside it answers from
// this set.
const std::set<std::string> SCREENS = {"Gameplay", "Result", "RewardSkin", "ChestRoom"};

struct BrokenCase
{
    SceneID id;
    const char* name;
    const char* widget; // the first one the controller cannot do without
};
} // namespace

// A screen without the widgets it needs never strands the player: one error names the screen and
// the widget, and the next run starts.
TEST(BrokenScreens, AScreenMissingAWidgetGivesWayToTheNextRun)
{
    const BrokenCase cases[] = {{SceneID::Result, "Result", "gemButton"},
                                {SceneID::RewardSkin, "RewardSkin", "skipButton"},
                                {SceneID::ChestRoom, "ChestRoom", "chestWraper"}};
    for (const BrokenCase& c : cases)
    {
        // Each case gets its own world and trace, so errors from one screen cannot be counted for
        // another.
        SCOPED_TRACE(c.name);
        World world;
        world.MakeCurrent();
        TraceCapture trace;
        world.SetSceneBuilder(
            [](World& w, Scene& scene, const std::string& name)
            {
                // The root carries just the controller and no widgets. It is switched on after the
                // component is added, so the controller wakes complete and finds nothing below it.
                SceneObject* root = w.CreateObject(name, &scene);
                root->SetActive(false);
                if (name == "Result") root->AddComponent<ResultScene>();
                if (name == "RewardSkin") root->AddComponent<RewardSkin>();
                if (name == "ChestRoom") root->AddComponent<ChestRoom>();
                root->SetActive(true);
                return true;
            },
            [](const std::string& name) { return SCREENS.count(name) != 0; });
        world.LoadScene("Gameplay", LoadSceneMode::Single);
        for (int i = 0; i < 2; ++i)
            world.Frame(1 / 60.f);
        // Drops start-up messages, so the errors counted below come from opening the broken
        // screen.
        trace.Clear();
        SceneMaster::Instance()->OpenScene(c.id);
        // Four frames have to be enough for the screen to load, give up and leave a lone Gameplay
        // scene behind.
        for (int i = 0; i < 4; ++i)
            world.Frame(1 / 60.f);
        std::vector<std::string> errors;
        for (const auto& e : trace.OfKind("log"))
            if (e["level"] == "error") errors.push_back(e["msg"]);
        // Asserted, because the lines below read the first entry.
        ASSERT_EQ(errors.size(), 1u);
        // The quotes are part of the match, so a longer name that contains this one does not pass.
        EXPECT_NE(errors[0].find(std::string("'") + c.name + "'"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(std::string("'") + c.widget + "'"), std::string::npos) << errors[0];
        EXPECT_FALSE(world.IsSceneLoaded(c.name));
        ASSERT_EQ(world.LoadedScenes().size(), 1u);
        EXPECT_EQ(world.LoadedScenes()[0]->Name(), "Gameplay");
        // Looks at log lines of every level: giving way must not try to unload a screen that has
        // already gone.
        for (const auto& e : trace.OfKind("log"))
            EXPECT_EQ(e["msg"].get<std::string>().find("is not loaded"), std::string::npos) << e["msg"];
    }
}
