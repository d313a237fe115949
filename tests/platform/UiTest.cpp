/*
 * Runs widgets in a real world and checks their layout, hit tests, clicks, scrolling, description
 * and loading from a template. A test builds a UiScene, adds widgets below its canvas and feeds
 * pointer events through Frame; the world's frame then lets the UI system act on them, and the
 * outcome is read from click counters, the captured trace or the widgets themselves. Layouts are
 * given in canvas units, results in screen pixels with y growing upwards. Refused clicks are
 * checked through logged warnings as well as unchanged counters.
 */
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
constexpr float FRAME = 1.0f / 60.0f;

// Rect settings in the order the tests' brace lists use: anchor min, anchor max, pivot, position,
// size. An empty {} gives a 100 by 100 unit square in the middle of the parent.
struct Layout
{
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{0.0f, 0.0f};
    Vector2 size{100.0f, 100.0f};
};

// A "Home" scene with a 1080x1920 canvas on a 540x960 screen: one canvas unit is half a pixel.
struct UiScene
{
    World world;
    InputState input;
    TraceCapture trace;
    SceneObject* home;
    SceneObject* canvasObject;
    UICanvas* canvas;
    std::map<std::string, int> clicks;

    UiScene()
    {
        world.MakeCurrent();
        world.CreateScene("Home");
        input.SetScreenSize(540, 960);
        UISystem::Of(world).SetInput(&input);
        home = world.CreateObject("Home");
        canvasObject = Child(home, "Canvas");
        canvas = canvasObject->AddComponent<UICanvas>();
    }

    SceneObject* Child(SceneObject* parent, const std::string& name)
    {
        SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&parent->transform, false);
        return o;
    }
    SceneObject* Widget(SceneObject* parent, const std::string& name, const Layout& l)
    {
        SceneObject* o = Child(parent, name);
        auto* r = o->AddComponent<UIRect>();
        r->anchorMin = l.anchorMin;
        r->anchorMax = l.anchorMax;
        r->pivot = l.pivot;
        r->anchoredPosition = l.position;
        r->sizeDelta = l.size;
        return o;
    }
    UIButton* Button(SceneObject* parent, const std::string& name, const Layout& l)
    {
        auto* b = Widget(parent, name, l)->AddComponent<UIButton>();
        // The listener keeps the address of this UiScene, so the scene has to stay where it was
        // built while its buttons can be clicked. The name is copied, and buttons of one name
        // share a count.
        b->onClick.AddListener([this, name] { ++clicks[name]; });
        return b;
    }
    UIPicture* Picture(SceneObject* parent, const std::string& name, const Layout& l)
    {
        return Widget(parent, name, l)->AddComponent<UIPicture>();
    }

    // One frame whose input is what `events` feeds, as the app's loop does it.
    void Frame(const std::function<void(InputState&)>& events = {})
    {
        // BeginFrame comes before the events, so that they belong to the frame the world then
        // runs. Without events the pointer does nothing new.
        input.BeginFrame();
        if (events) events(input);
        world.Frame(FRAME);
    }
    void Press(Vector2 p)
    {
        Frame([p](InputState& in) { in.OnPointerDown(p); });
    }
    void MoveTo(Vector2 p)
    {
        Frame([p](InputState& in) { in.OnPointerMove(p); });
    }
    void Release(Vector2 p)
    {
        Frame([p](InputState& in) { in.OnPointerUp(p); });
    }
    void Tap(Vector2 p)
    {
        Press(p);
        Release(p);
    }
    // Gives 0 for a name never clicked, since the map creates a missing entry with 0.
    int Clicks(const std::string& name) { return clicks[name]; }
    bool Warned(const std::string& fragment) const
    {
        // Searches the warnings captured since the scene was built, minding case. It does not tell
        // which step logged one, so a fragment should be specific.
        for (const auto& e : trace.OfKind("log"))
            if (e["level"] == "warning" && e["msg"].get<std::string>().find(fragment) != std::string::npos)
                return true;
        return false;
    }
};

::testing::AssertionResult SameRect(const Rect& got, const Rect& want)
{
    auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    if (near(got.x, want.x) && near(got.y, want.y) && near(got.width, want.width) &&
        near(got.height, want.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.x << ", " << got.y << ", " << got.width << ", " << got.height << ") want ("
           << want.x << ", " << want.y << ", " << want.width << ", " << want.height << ")";
}
} // namespace

TEST(UiRect, AnchorsPivotAndSizeGiveTheScreenRect)
{
    struct Case
    {
        const char* name;
        Layout layout;
        Rect want;
    };
    // Centred: 200 x 100 units are 100 x 50 px around (270, 480), so the corner is at (220, 455).
    // Stretched: the anchors span the canvas and a size of -40 takes 20 units off each side,
    // leaving 520 x 940 px at (10, 10). Upper right: the pivot is the rect's own corner at (540 -
    // 10, 960 - 15), and 150 x 50 px reach back from there to (380, 895).
    const Case cases[] = {
        {"centred", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {220, 455, 100, 50}},
        {"lower-left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {5, 10, 50, 25}},
        {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}}, {10, 10, 520, 940}},
        {"upper-right with pivot", {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {300, 100}}, {380, 895, 150, 50}},
        {"band along the top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}}, {0, 860, 540, 100}},
        {"shortened band with pivot at its start",
         {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {-100, 100}},
         {0, 0, 490, 50}},
        {"pivot off centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {100, 0}, {200, 100}}, {320, 430, 100, 50}},
    };
    for (const Case& c : cases)
    {
        UiScene s;
        SceneObject* o = s.Widget(s.canvasObject, "W", c.layout);
        EXPECT_TRUE(SameRect(o->GetComponent<UIRect>()->ScreenRect(), c.want)) << c.name;
    }

    // Children lay out inside their parent: a 10-unit inset and a square hung on the lower-right corner.
    UiScene s;
    // The same rect as the last table row, (320, 430, 100, 50) in pixels. The inset loses 5 px on
    // each side, and the corner child starts at the parent's lower right, (420, 430), and reaches
    // 20 px outwards.
    SceneObject* parent =
        s.Widget(s.canvasObject, "P", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {100, 0}, {200, 100}});
    SceneObject* inset = s.Widget(parent, "Inset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
    SceneObject* corner = s.Widget(parent, "Corner", {{1, 0}, {1, 0}, {0, 0}, {0, 0}, {40, 40}});
    EXPECT_TRUE(SameRect(inset->GetComponent<UIRect>()->ScreenRect(), {325, 435, 90, 40}));
    EXPECT_TRUE(SameRect(corner->GetComponent<UIRect>()->ScreenRect(), {420, 430, 20, 20}));
    // World space under a canvas is screen pixels: the transform sits at the pivot.
    Vector3 pivot = corner->transform.Position();
    EXPECT_NEAR(pivot.x, 420.0f, 1e-3f);
    EXPECT_NEAR(pivot.y, 430.0f, 1e-3f);
}

TEST(UiRect, LayoutFollowsTheScreenAndKeepsTransformMoves)
{
    UiScene s;
    UIRect* band = s.Widget(s.canvasObject, "Band", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}})
                       ->GetComponent<UIRect>();
    UIRect* button = s.Widget(s.canvasObject, "Button", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}})
                         ->GetComponent<UIRect>();

    // A landscape screen matched on width: scale 1280/1080, the band still spans the top edge.
    s.input.SetScreenSize(1280, 720);
    float k = 1280.0f / 1080.0f;
    EXPECT_NEAR(s.canvas->ScaleFactor(), k, 1e-5f);
    // k is about 1.185, so the 200-unit band is about 237 px high and its lower edge lies at about
    // 483.
    EXPECT_TRUE(SameRect(band->ScreenRect(), {0, 720 - 200 * k, 1280, 200 * k}));
    // 1 matches the height instead: 720 / 1920 = 0.375. It goes back to 0 afterwards, as the rest
    // of the test counts on two units to a pixel.
    s.canvas->matchWidthOrHeight = 1.0f;
    EXPECT_NEAR(s.canvas->ScaleFactor(), 720.0f / 1920.0f, 1e-5f);
    s.canvas->matchWidthOrHeight = 0.0f;

    // A tween moving the transform (in pixels) moves the anchored position (in canvas units).
    s.input.SetScreenSize(540, 960);
    // Called for its effect, not its result: the button should be laid out for the 540 x 960
    // screen before its position is read as the base of the move.
    button->ScreenRect();
    Vector3 p = button->transform().Position();
    // 50 px at half a pixel per unit are 100 units, so anchored x goes from 10 to 110 and the
    // rect's x from 5 to 55 px.
    button->transform().SetPosition(p + Vector3{50.0f, 0.0f, 0.0f});
    Vector2 anchored = button->AnchoredPosition();
    EXPECT_NEAR(anchored.x, 10.0f + 100.0f, 1e-3f);
    EXPECT_NEAR(anchored.y, 20.0f, 1e-3f);
    EXPECT_TRUE(SameRect(button->ScreenRect(), {55, 10, 50, 25}));
    s.Frame();
    EXPECT_TRUE(SameRect(button->ScreenRect(), {55, 10, 50, 25}));

    // A copy placed by code keeps its place, though its original is hidden.
    button->Object()->SetActive(false);
    SceneObject* copy = s.world.Instantiate(*button->Object(), &s.canvasObject->transform);
    // Placed while still inactive, like its original, and shown only afterwards. Local zero under
    // the canvas is the middle of the screen, (270, 480), and with pivot (0, 0) the rect's
    // lower-left corner lands there.
    copy->transform.SetLocalPosition({0.0f, 0.0f, 0.0f});
    copy->SetActive(true);
    s.Frame();
    EXPECT_TRUE(SameRect(copy->GetComponent<UIRect>()->ScreenRect(), {270, 480, 50, 25}));
}

TEST(UiRect, SettingTheAnchoredXAloneLaysOutAsSettingBoth)
{
    UiScene s;
    const Layout layout{{0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {10, 20}, {40, 40}};
    // Twins with one layout: the first is set through both coordinates, the second through
    // SetAnchoredX. All else is done to both alike, so a difference can only come from the setter.
    UIRect* both = s.Widget(s.canvasObject, "Both", layout)->GetComponent<UIRect>();
    UIRect* alone = s.Widget(s.canvasObject, "Alone", layout)->GetComponent<UIRect>();
    for (UIRect* r : {both, alone})
    {
        r->portraitPosition = {30, -60};
        r->portraitAnchorMin = r->portraitAnchorMax = {0.5f, 1};
    }
    struct Step
    {
        const char* name;
        float x;
        Vector3 moveBy; // a tween moving the transform first
        Vector2 screen; // none: unchanged
    };
    // The steps build on each other: each starts where the last one left the rects, and a screen
    // size stays until another is given.
    const Step steps[] = {
        {"plain", 37.5f, {}, {}},
        {"after a move", -12.25f, {5, -7, 0}, {}},
        {"turned to landscape", 80.0f, {}, {1280, 720}},
        {"moved and turned back to portrait", 3.0f, {-2, 11, 0}, {540, 960}},
    };
    for (const Step& step : steps)
    {
        if (step.screen != Vector2{0, 0}) s.input.SetScreenSize(int(step.screen.x), int(step.screen.y));
        for (UIRect* r : {both, alone})
            r->transform().SetLocalPosition(r->transform().LocalPosition() + step.moveBy);
        // The current y is passed back in, so this call is meant to change x only. Both setters
        // run after the transform was moved and have to take that move into account.
        both->SetAnchoredPosition({step.x, both->AnchoredPosition().y});
        alone->SetAnchoredX(step.x);
        // Compared without tolerance: both ways must give the same floats, right after the call
        // and again after a frame.
        EXPECT_EQ(alone->AnchoredPosition(), both->AnchoredPosition()) << step.name;
        EXPECT_EQ(alone->transform().LocalPosition(), both->transform().LocalPosition()) << step.name;
        s.Frame();
        EXPECT_EQ(alone->transform().LocalPosition(), both->transform().LocalPosition()) << step.name;
    }
}

TEST(UiHits, TopMostButtonTakesThePointer)
{
    UiScene s;
    // Created first but sorted above: canvas order beats creation order.
    SceneObject* overlayRoot = s.world.CreateObject("Overlay");
    SceneObject* overlayCanvas = s.Child(overlayRoot, "Canvas");
    auto* overlay = overlayCanvas->AddComponent<UICanvas>();
    overlay->sortOrder = 5;
    s.Button(overlayCanvas, "Top", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200}}); // pixels 0..100

    s.Button(s.canvasObject, "Back", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 400}}); // pixels 0..200
    UIButton* front = s.Button(s.canvasObject, "Front", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400}});
    // A label inside a button sends its hits to the button.
    s.Widget(front->Object(), "Label", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
        ->AddComponent<UIText>();

    UISystem& ui = UISystem::Of(s.world);
    auto nameAt = [&](Vector2 p)
    {
        UIButton* b = ui.ButtonAt(p);
        return b ? b->Name() : std::string("none");
    };
    EXPECT_EQ(nameAt({20, 20}), "Top");
    EXPECT_EQ(nameAt({150, 150}), "Front"); // later sibling over earlier
    // Top ends at y = 100 and Front starts at x = 50, so only Back lies under this point.
    EXPECT_EQ(nameAt({20, 180}), "Back");
    EXPECT_EQ(nameAt({300, 300}), "none");
    // The raycast gives the widget that was hit, the label; ButtonAt goes on from there to the
    // button it belongs to.
    EXPECT_EQ(ui.RaycastTop({150, 150})->name, "Label");

    // Takes effect without a frame in between: the overlay now lies below the Home canvas, so Back
    // wins at (20, 20).
    overlay->sortOrder = -1;
    EXPECT_EQ(nameAt({20, 20}), "Back");
    s.Tap({150, 150});
    EXPECT_EQ(s.Clicks("Front"), 1);
    EXPECT_EQ(s.Clicks("Back"), 0);

    // A panel above the buttons stops the pointer without being a button itself.
    s.Picture(s.canvasObject, "Panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    // The panel is the last child and covers the screen. ButtonAt finds no button on it and must
    // not go on to Front beneath.
    EXPECT_EQ(nameAt({150, 150}), "none");
    s.Tap({150, 150});
    EXPECT_EQ(s.Clicks("Front"), 1);
}

TEST(UiClicks, PressAndReleaseMustLandOnTheSameButton)
{
    UiScene s;
    s.Button(s.canvasObject, "A", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200}});   // pixels 0..100
    s.Button(s.canvasObject, "B", {{0, 0}, {0, 0}, {0, 0}, {400, 0}, {200, 200}}); // pixels 200..300
    const Vector2 a{50, 50}, b{250, 50}, nowhere{400, 400};

    // Three gestures that are no click: from A to B, from A to empty space and from empty space to
    // A. None may count or leave a click event.
    s.Press(a);
    s.MoveTo(b);
    s.Release(b);
    s.Press(a);
    s.Release(nowhere);
    s.Press(nowhere);
    s.Release(a);
    EXPECT_EQ(s.Clicks("A"), 0);
    EXPECT_EQ(s.Clicks("B"), 0);
    EXPECT_TRUE(s.trace.OfKind("click").empty());

    // Wandering off and coming back before the release is still a tap on A.
    s.Press(a);
    s.MoveTo(nowhere);
    s.MoveTo(a);
    s.Release(a);
    // Down and up inside one frame.
    s.Frame(
        [&](InputState& in)
        {
            // Both events reach the input before the world runs, so a tap shorter than a frame
            // must not be lost.
            in.OnPointerDown(a);
            in.OnPointerUp(a);
        });
    EXPECT_EQ(s.Clicks("A"), 2);
    auto events = s.trace.OfKind("click");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["control"], "Home/Canvas/A");
}

TEST(UiClicks, RefusedWhenNotInteractableInvisibleOrInactive)
{
    // setUp spoils one thing, on the button, its parent panel or the canvas; reason is the part of
    // the warning that names the cause.
    struct Case
    {
        const char* name;
        std::function<void(UiScene&, UIButton&, SceneObject& panel)> setUp;
        const char* reason;
    };
    const Case cases[] = {
        {"button not interactable", [](UiScene&, UIButton& b, SceneObject&) { b.interactable = false; },
         "not interactable"},
        {"group not interactable",
         [](UiScene&, UIButton&, SceneObject& p) { p.AddComponent<UIGroup>()->interactable = false; },
         "non-interactable group"},
        {"group alpha 0",
         [](UiScene&, UIButton&, SceneObject& p) { p.AddComponent<UIGroup>()->alpha = 0.0f; }, "alpha 0"},
        {"button inactive", [](UiScene&, UIButton& b, SceneObject&) { b.Object()->SetActive(false); },
         "inactive"},
        {"parent inactive", [](UiScene&, UIButton&, SceneObject& p) { p.SetActive(false); }, "inactive"},
        {"button disabled", [](UiScene&, UIButton& b, SceneObject&) { b.SetEnabled(false); }, "disabled"},
        {"canvas disabled", [](UiScene& s, UIButton&, SceneObject&) { s.canvas->SetEnabled(false); },
         "canvas"},
        {"scaled to nothing",
         [](UiScene&, UIButton& b, SceneObject&) { b.transform().SetLocalScale(Vector3{0.0f}); },
         "zero size"},
    };
    for (const Case& c : cases)
    {
        UiScene s;
        SceneObject* panel =
            s.Widget(s.canvasObject, "Panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
        UIButton* button =
            s.Button(panel, "Start", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
        // Shows that nothing blocks the button beforehand, so the refusals below come from setUp
        // alone.
        ASSERT_EQ(button->ClickBlocker(), nullptr) << c.name;
        c.setUp(s, *button, *panel);
        // The middle of the screen, where the button's 100 px square lies. The click is then tried
        // by path as well, which aims at no point and must be refused all the same.
        s.Tap({270, 480});
        EXPECT_EQ(s.Clicks("Start"), 0) << c.name;
        EXPECT_FALSE(UISystem::ClickByPath(s.world, "Home/Canvas/Panel/Start")) << c.name;
        EXPECT_EQ(s.Clicks("Start"), 0) << c.name;
        // The search minds case, so the reason "canvas" is not met by the "Canvas" in the button's
        // path.
        EXPECT_TRUE(s.Warned(c.reason)) << c.name;
        EXPECT_TRUE(s.trace.OfKind("click").empty()) << c.name;
    }
}

TEST(UiHits, PointerOverUiMeansOverARaycastBlockingWidget)
{
    UiScene s;
    UIPicture* picture =
        s.Picture(s.canvasObject, "Bar", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}}); // top 100 px
    const Vector2 onBar{270, 900}, below{270, 300};
    UISystem& ui = UISystem::Of(s.world);

    s.MoveTo(onBar);
    EXPECT_TRUE(ui.IsPointerOverUI());
    s.MoveTo(below);
    EXPECT_FALSE(ui.IsPointerOverUI());

    s.MoveTo(onBar);
    // From here on the pointer rests on the bar and only settings change, with no frame between a
    // change and its check, so the answer has to follow the current state. Settings other than the
    // group's alpha are put back before the next is tried.
    picture->raycastTarget = false;
    EXPECT_FALSE(ui.IsPointerOverUI());
    picture->raycastTarget = true;

    // An invisible group still catches the pointer (an input shield); one that lets rays through does not.
    auto* group = s.canvasObject->AddComponent<UIGroup>();
    group->alpha = 0.0f;
    EXPECT_TRUE(ui.IsPointerOverUI());
    group->blocksRaycasts = false;
    EXPECT_FALSE(ui.IsPointerOverUI());
    group->blocksRaycasts = true;

    s.canvas->SetEnabled(false);
    EXPECT_FALSE(ui.IsPointerOverUI());
    s.canvas->SetEnabled(true);
    EXPECT_TRUE(ui.IsPointerOverUI());
    s.canvasObject->SetActive(false);
    EXPECT_FALSE(ui.IsPointerOverUI());
}

TEST(UiScroll, DragMovesTheContentClampsAndCoasts)
{
    UiScene s;
    // A 500-unit viewport (250 px, screen x 145..395) over three 500-unit pages.
    SceneObject* view =
        s.Widget(s.canvasObject, "Scroll", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {500, 300}});
    view->AddComponent<UIPicture>();
    UIRect* content = s.Widget(view, "Content", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {1500, 300}})
                          ->GetComponent<UIRect>();
    auto* scroll = view->AddComponent<UIScrollView>();
    scroll->content = content;
    // 100 to 400 in content units, which is 50 to 200 px right of the viewport's left edge at 145.
    s.Button(content->Object(), "Item",
             {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {100, 0}, {300, 300}}); // x 195..345
    const float y = 480;

    // Dragging 125 px left moves the content 250 units: a quarter of its 1000 units of travel.
    s.Press({370, y});
    // The press at 370 was right of the item, so this drag begins on the bare viewport, whose
    // picture gives it something to hit.
    s.MoveTo({300, y});
    s.MoveTo({245, y});
    EXPECT_EQ(UISystem::Of(s.world).DraggedView(), scroll);
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 0.25f, 1e-4f);
    EXPECT_NEAR(content->AnchoredPosition().x, -250.0f, 1e-3f);
    s.MoveTo({120, y});
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 0.5f, 1e-4f);
    EXPECT_LT(scroll->velocity.x, -50.0f);
    s.Release({120, y});

    // Released while moving: it coasts on, slows down and stops.
    float released = scroll->HorizontalNormalizedPosition();
    s.Frame();
    EXPECT_GT(scroll->HorizontalNormalizedPosition(), released);
    // The limit of 600 frames, 10 s, ends the loop if the view never comes to rest; the check
    // after it then fails instead of hanging.
    for (int i = 0; i < 600 && scroll->velocity.x != 0.0f; ++i)
        s.Frame();
    EXPECT_EQ(scroll->velocity.x, 0.0f);
    float rest = scroll->HorizontalNormalizedPosition();
    EXPECT_GT(rest, 0.5f);
    EXPECT_LE(rest, 1.0f);

    // Past the end the content stops at the last page.
    s.Press({370, y});
    s.MoveTo({-2000, y});
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 1.0f, 1e-4f);
    s.Release({-2000, y});
    // Ends any coasting that could shift the position set next.
    scroll->StopMovement();

    // Code can place the list; a tap on an item inside still clicks, a drag that starts on it does not.
    scroll->SetHorizontalNormalizedPosition(0.0f);
    EXPECT_NEAR(content->AnchoredPosition().x, 0.0f, 1e-3f);
    s.Tap({250, y});
    EXPECT_EQ(s.Clicks("Item"), 1);
    s.Press({250, y});
    // The item moves along, from 195..345 to 145..295, so 200 is still on it and press and release
    // hit the same button. It is the 50 px of dragging that must cancel the click.
    s.MoveTo({200, y});
    s.Release({200, y});
    EXPECT_EQ(s.Clicks("Item"), 1);
    EXPECT_GT(scroll->HorizontalNormalizedPosition(), 0.0f);
}

TEST(UiClicks, ClickByPathAndByName)
{
    UiScene s;
    s.Button(s.canvasObject, "Start", {});
    // A second canvas beside the first. Shop can be found in it but is inactive through this
    // parent, unlike Nope, which does not exist.
    SceneObject* hidden = s.Child(s.home, "Hidden");
    hidden->AddComponent<UICanvas>();
    s.Button(hidden, "Shop", {});
    hidden->SetActive(false);

    EXPECT_TRUE(UISystem::ClickByPath(s.world, "Home/Canvas/Start"));
    EXPECT_TRUE(UISystem::ClickByName(s.world, "Start"));
    EXPECT_TRUE(UISystem::Click(s.world, "Home/Canvas/Start"));
    EXPECT_EQ(s.Clicks("Start"), 3);
    auto events = s.trace.OfKind("click");
    ASSERT_EQ(events.size(), 3u);
    // The second event comes from the click by bare name and still carries the full path.
    EXPECT_EQ(events[1]["control"], "Home/Canvas/Start");

    EXPECT_FALSE(UISystem::ClickByPath(s.world, "Home/Canvas/Nope"));
    EXPECT_TRUE(s.Warned("no control at 'Home/Canvas/Nope'"));
    EXPECT_FALSE(UISystem::ClickByPath(s.world, "Home/Canvas"));
    EXPECT_TRUE(s.Warned("'Home/Canvas' is not a button"));
    EXPECT_FALSE(UISystem::ClickByName(s.world, "Nope"));
    EXPECT_TRUE(s.Warned("no control named 'Nope'"));
    EXPECT_FALSE(UISystem::ClickByPath(s.world, "Home/Hidden/Shop"));
    EXPECT_FALSE(UISystem::ClickByName(s.world, "Shop"));
    EXPECT_TRUE(s.Warned("'Shop' ignored: inactive"));
    EXPECT_EQ(s.Clicks("Shop"), 0);
    EXPECT_EQ(s.trace.OfKind("click").size(), 3u);

    // Listeners belong to the button they were added to, never to its copies.
    SceneObject* copy =
        s.world.Instantiate(*s.canvasObject->transform.Find("Start")->Owner(), &s.canvasObject->transform);
    copy->name = "Copy";
    EXPECT_EQ(copy->GetComponent<UIButton>()->onClick.ListenerCount(), 0u);
    // The copy accepts the click and returns true, but having no listener it must not raise
    // Start's count.
    EXPECT_TRUE(UISystem::ClickByPath(s.world, "Home/Canvas/Copy"));
    EXPECT_EQ(s.Clicks("Start"), 3);
}

TEST(UiDescribe, ListsVisibleWidgetsInDrawOrder)
{
    UiScene s;
    SceneObject* panel = s.Widget(s.canvasObject, "Panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    panel->AddComponent<UIGroup>()->alpha = 0.5f;
    auto* title = s.Widget(panel, "Title", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {400, 100}})
                      ->AddComponent<UIText>();
    title->text = "LEVEL 12";
    UIButton* play = s.Button(panel, "Play", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
    play->interactable = false;
    UIPicture* bar = s.Picture(panel, "Bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40}});
    bar->sprite = "Skins/Preview/Frog";
    bar->SetFillAmount(1.5f);
    // Gone and Faded must stay out of the list: one is inactive, the other has alpha 0 from a
    // group on its own object.
    s.Widget(panel, "Gone", {})->AddComponent<UIText>()->Object()->SetActive(false);
    SceneObject* faded = s.Widget(s.canvasObject, "Faded", {});
    faded->AddComponent<UIText>();
    faded->AddComponent<UIGroup>()->alpha = 0.0f;

    OrderedJson d = UISystem::Describe(s.world);
    // Title, Play and Bar, in the order they were created. The panel has only a rect and a group
    // and is not listed itself, though its alpha of 0.5 shows up in Title.
    ASSERT_EQ(d.size(), 3u) << d.dump();
    EXPECT_EQ(d[0]["path"], "Home/Canvas/Panel/Title");
    EXPECT_EQ(d[0]["text"], "LEVEL 12");
    // 400 x 100 units are 200 x 50 px, centred on 270 and hung from the top: x = 270 - 100 and y =
    // 960 - 50.
    EXPECT_EQ(d[0]["rect"], OrderedJson::array({170.0, 910.0, 200.0, 50.0}));
    EXPECT_EQ(d[0]["alpha"], 0.5);
    EXPECT_EQ(d[1]["path"], "Home/Canvas/Panel/Play");
    EXPECT_EQ(d[1]["kinds"], OrderedJson::array({"button"}));
    EXPECT_EQ(d[1]["interactable"], false);
    EXPECT_EQ(d[2]["sprite"], "Skins/Preview/Frog");
    EXPECT_EQ(d[2]["fill"], 1.0);
}

TEST(UiTemplate, WidgetsAreSetFromTemplateFields)
{
    UiScene s;
    // Some entries are odd on purpose: Title's alignment is no valid number, Fill has no UIRect of
    // its own, and Pages names its content by a path that starts below the template's root.
    const char* text = R"({"name":"Shop","children":[{"name":"Canvas",
        "components":[{"type":"UICanvas","referenceResolution":[1080,1920],"sortOrder":3}],
        "children":[
          {"name":"Title","components":[
             {"type":"UIRect","anchorMin":[0,1],"anchorMax":[1,1],"pivot":[0.5,1],"sizeDelta":[0,200]},
             {"type":"UIText","text":"SHOP","fontSize":64,"alignment":42,"color":"#FF000080"}]},
          {"name":"Fill","components":[{"type":"UIPicture","sprite":"UI/Bar","fillAmount":0.25,"fillMethod":2}]},
          {"name":"Pages","components":[{"type":"UIGroup","alpha":0.5,"interactable":true},
                                        {"type":"UIScrollView","content":"Canvas/Pages/Content","inertia":false}],
           "children":[{"name":"Content","components":[{"type":"UIRect","sizeDelta":[1500,300]}]}]},
          {"name":"Close","components":[{"type":"UIRect","anchoredPosition":[0,-400],"sizeDelta":[200,100]},
                                        {"type":"UIButton","interactable":true}]}]}]})";
    std::string error;
    auto tpl = TemplateLoader::Load(s.world, "Screens/Shop", "Screens/Shop.json", nlohmann::json::parse(text),
                                    false, error);
    ASSERT_TRUE(tpl) << error;
    SceneObject* shop = tpl->Instantiate(s.world);

    auto* canvas = shop->transform.Find("Canvas")->Owner()->GetComponent<UICanvas>();
    EXPECT_EQ(canvas->sortOrder, 3);
    auto* title = shop->transform.Find("Canvas/Title")->Owner()->GetComponent<UIText>();
    EXPECT_EQ(title->text, "SHOP");
    EXPECT_EQ(title->fontSize, 64);
    EXPECT_EQ(title->alignment, UITextAlign::MiddleCenter); // 42 is no alignment
    // A bad value costs only its own field: the loader warns with the widget's path, and Title's
    // other fields are set as written.
    EXPECT_TRUE(s.Warned("Shop/Canvas/Title': alignment"));
    EXPECT_FLOAT_EQ(title->color.r, 1.0f);
    EXPECT_TRUE(SameRect(title->Object()->GetComponent<UIRect>()->ScreenRect(), {0, 860, 540, 100}));
    auto* fill = shop->transform.Find("Canvas/Fill")->Owner()->GetComponent<UIPicture>();
    EXPECT_EQ(fill->sprite, "UI/Bar");
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.25f);
    EXPECT_EQ(fill->fillMethod, UIFillMethod::Radial360);
    ASSERT_NE(fill->Object()->GetComponent<UIRect>(), nullptr); // added for the picture
    auto* scroll = shop->transform.Find("Canvas/Pages")->Owner()->GetComponent<UIScrollView>();
    ASSERT_TRUE(scroll->content);
    // The link has to lead to the object in this instance, so its full path begins with Shop
    // although the template's path did not.
    EXPECT_EQ(scroll->content->Object()->Path(), "Shop/Canvas/Pages/Content");
    EXPECT_FALSE(scroll->inertia);
    EXPECT_FLOAT_EQ(scroll->Object()->GetComponent<UIGroup>()->alpha, 0.5f);

    int closed = 0;
    shop->transform.Find("Canvas/Close")
        ->Owner()
        ->GetComponent<UIButton>()
        ->onClick.AddListener([&] { ++closed; });
    // 200 px below the middle at 480, inside the button's 255 to 305. This tap and the click by
    // path after it reach the listener once each.
    s.Tap({270, 280}); // 400 units below the centre
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(UISystem::ClickByPath(s.world, "Shop/Canvas/Close"));
    EXPECT_EQ(closed, 2);
}
