// The UI kit through real widgets: palette colours in layouts, the canvas scaler and portrait
// layouts, the widget list collected only when the tree changes, pressed looks and show animations.

#include "platform/input/InputState.h"
#include "platform/render/Font.h"
#include "platform/render/Renderers.h"
#include "platform/render/gl/RenderAssets.h"
#include "platform/render/gl/UiCollect.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIAnim.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIIcons.h"
#include "platform/ui/UIModel.h"
#include "platform/ui/UIPalette.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIShowAnimation.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "platform/ui/UITextLayout.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LayoutRules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
constexpr float FRAME = 1.0f / 60.0f;

// A world with one scene and one canvas, stepped by hand. The world and the trace capture are
// members, so both end with the test that made them, as the process state guard requires.
struct Kit
{
    World world;
    InputState input;
    TraceCapture trace;
    SceneObject* canvasObject;
    UICanvas* canvas;

    explicit Kit(int w = 1280, int h = 720)
    {
        world.MakeCurrent();
        world.CreateScene("Home");
        input.SetScreenSize(w, h);
        UISystem::Of(world).SetInput(&input);
        canvasObject = world.CreateObject("Home");
        canvas = canvasObject->AddComponent<UICanvas>();
        // With a square reference and Expand, the scale is the shorter window side over 1080. The
        // default 1280x720 window gives 2/3, so 300 canvas units cover 200 pixels; the tests below
        // call this factor s.
        canvas->referenceResolution = {1080, 1080};
        canvas->screenMatchMode = UIScreenMatchMode::Expand;
    }
    SceneObject* Widget(SceneObject* parent, const std::string& name, Vector2 anchor, Vector2 pos,
                        Vector2 size)
    {
        SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&parent->transform, false);
        auto* r = o->AddComponent<UIRect>();
        // Equal anchors pin the widget to one point of its parent, so sizeDelta is its whole size
        // and does not stretch with the parent.
        r->anchorMin = r->anchorMax = anchor;
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return o;
    }
    // Events go in after BeginFrame and before the world steps, so a press is already visible in
    // the widgets when this returns.
    void Frame(const std::function<void(InputState&)>& events = {})
    {
        input.BeginFrame();
        if (events) events(input);
        world.Frame(FRAME);
    }
    // Builds a widget tree from JSON under the canvas. When the layout is refused the result is
    // null and `error` says why, so callers check the pointer before using it.
    SceneObject* Load(const std::string& text, std::string& error)
    {
        auto tpl = TemplateLoader::Load(world, "Scenes/Test", "Scenes/Test.json", nlohmann::json::parse(text),
                                        false, error);
        return tpl ? tpl->Instantiate(world, &canvasObject->transform) : nullptr;
    }
};

::testing::AssertionResult Near(const Rect& got, const Rect& want)
{
    // A hundredth of a pixel absorbs the rounding that comes from scaling by factors such as 2/3.
    auto near = [](float a, float b) { return std::abs(a - b) < 0.01f; };
    if (near(got.x, want.x) && near(got.y, want.y) && near(got.width, want.width) &&
        near(got.height, want.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.x << ", " << got.y << ", " << got.width << ", " << got.height << ") want ("
           << want.x << ", " << want.y << ", " << want.width << ", " << want.height << ")";
}
} // namespace

TEST(UiPalette, LayoutColoursComeFromThePaletteByName)
{
    Kit k;
    Color primary, dim;
    ASSERT_TRUE(UIPalette::Find(k.world.resources(), "Primary", primary));
    ASSERT_TRUE(UIPalette::Find(k.world.resources(), "Dim/0.25", dim));
    // The part after the slash replaces the colour's alpha.
    EXPECT_FLOAT_EQ(dim.a, 0.25f);
    std::string error;
    SceneObject* o = k.Load(R"({"name":"P","components":[{"type":"UIPicture","color":"Primary",
        "shadowColor":"Dim/0.25"}]})",
                            error);
    ASSERT_TRUE(o) << error;
    auto* pic = o->GetComponent<UIPicture>();
    EXPECT_EQ(pic->color, primary);
    EXPECT_EQ(pic->shadowColor, dim);

    // A name the palette lacks, or a broken alpha, is a load error naming the field and the value.
    for (const char* bad : {"Purplish", "Primary/2", "Primary/x", "/0.5"})
    {
        // The four values fail for different reasons: an unknown name, an alpha above 1, an alpha
        // that is no number, and an alpha with no name before it.
        std::string text =
            std::string(R"({"name":"P","components":[{"type":"UIText","color":")") + bad + R"("}]})";
        std::string err;
        EXPECT_EQ(k.Load(text, err), nullptr) << bad;
        EXPECT_NE(err.find("UIText.color"), std::string::npos) << err;
        EXPECT_NE(err.find(bad), std::string::npos) << err;
    }
}

TEST(UiCanvasScaler, ExpandKeepsTheReferenceBoxInsideEveryWindowShape)
{
    struct Case
    {
        int w, h;
        UIScreenMatchMode mode;
        float scale;
    };
    // Expand takes the smaller of width/1080 and height/1080, Shrink the larger. For 2000x500 the
    // two ratios are about 1.85 and 0.46, and Expand picks 0.46.
    const Case cases[] = {
        {1280, 720, UIScreenMatchMode::Expand, 720.0f / 1080.0f},
        {720, 1280, UIScreenMatchMode::Expand, 720.0f / 1080.0f},
        {2000, 500, UIScreenMatchMode::Expand, 500.0f / 1080.0f},
        {1280, 720, UIScreenMatchMode::Shrink, 1280.0f / 1080.0f},
        {720, 1280, UIScreenMatchMode::Shrink, 1280.0f / 1080.0f},
    };
    for (const Case& c : cases)
    {
        Kit k(c.w, c.h);
        k.canvas->screenMatchMode = c.mode;
        // A button hung on the top-right corner stays in the corner, at one size in canvas units.
        SceneObject* b = k.Widget(k.canvasObject, "B", {1, 1}, {-110, -60}, {200, 100});
        k.Frame();
        EXPECT_NEAR(k.canvas->ScaleFactor(), c.scale, 1e-5f) << c.w << "x" << c.h;
        float s = c.scale;
        // The centre lies 110 units left of the corner and half the width is 100, so the left edge
        // is 210 units in. At 1280x720 that is x = 1280 - 140 = 1140. ScreenRect counts y upwards
        // from the bottom, so y is the lower edge: 60 + 50 = 110 units below the top.
        EXPECT_TRUE(
            Near(b->GetComponent<UIRect>()->ScreenRect(), {c.w - 210 * s, c.h - 110 * s, 200 * s, 100 * s}))
            << c.w << "x" << c.h;
    }
}

TEST(UiCanvasScaler, PortraitFieldsReplaceThePlainOnesInATallWindow)
{
    Kit k(1280, 720);
    std::string error;
    SceneObject* o = k.Load(R"({"name":"Prize","components":[{"type":"UIRect","anchorMin":[0,0.5],
        "anchorMax":[0,0.5],"pivot":[0,0.5],"anchoredPosition":[40,0],"sizeDelta":[400,400],
        "portraitAnchorMin":[0.5,1],"portraitAnchorMax":[0.5,1],"portraitPivot":[0.5,1],
        "portraitPosition":[0,-40]}]})",
                            error);
    ASSERT_TRUE(o) << error;
    UIRect* r = o->GetComponent<UIRect>();
    float s = 720.0f / 1080.0f;
    k.Frame();
    // The pivot is the middle of the left side: x is 40 units, and the lower edge is half of 400
    // units below the window's middle, 360 - 133.3 = 226.7 pixels.
    EXPECT_TRUE(Near(r->ScreenRect(), {40 * s, 360 - 200 * s, 400 * s, 400 * s}));
    // Turning the window keeps the shorter side at 720, so the scale stays 2/3 and a changed
    // rectangle can come only from the portrait fields.
    k.input.SetScreenSize(720, 1280);
    k.Frame();
    // Size is not overridden, so it stays; anchor, pivot and position switch to the top centre.
    EXPECT_TRUE(Near(r->ScreenRect(), {360 - 200 * s, 1280 - 440 * s, 400 * s, 400 * s}));
    k.input.SetScreenSize(1280, 720);
    k.Frame();
    // Coming back to landscape must give the first rectangle again, which it could not if the
    // portrait values had been written over the plain fields.
    EXPECT_TRUE(Near(r->ScreenRect(), {40 * s, 360 - 200 * s, 400 * s, 400 * s}));
}

TEST(UiSystemCache, CollectsWhenTheTreeChangesAndOtherwiseOnlyRelaysOut)
{
    Kit k;
    SceneObject* panel = k.Widget(k.canvasObject, "Panel", {0.5f, 0.5f}, {0, 0}, {600, 400});
    auto* group = panel->AddComponent<UIGroup>();
    SceneObject* button = k.Widget(panel, "Button", {0.5f, 0}, {0, 60}, {300, 100});
    button->AddComponent<UIPicture>();
    button->AddComponent<UIButton>();
    UISystem& ui = UISystem::Of(k.world);
    k.Frame();
    // The first frame has collected the new widgets; later counts are compared with this one.
    uint64_t collects = ui.CollectCount();
    // Finds the widget's entry in the current draw list, or null when it is not listed. The
    // pointer leads into that list, so it is looked up afresh after a frame instead of being kept.
    auto entryOf = [&](SceneObject* o) -> const UISystem::Entry*
    {
        for (const auto& e : ui.DrawList())
            if (e.object == o) return &e;
        return nullptr;
    };

    // Frames with nothing changing neither collect nor allocate.
    long before = AllocationCount();
    for (int i = 0; i < 10; ++i)
        k.Frame();
    // Checked together with the collect count, because a frame could skip collecting and still
    // allocate while laying out.
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(ui.CollectCount(), collects);

    // A layout field, a transform move and a group's alpha are followed without collecting again.
    button->GetComponent<UIRect>()->sizeDelta = {400, 100};
    // These are plain field writes that notify nobody, so the system has to read them again in
    // each frame's layout.
    group->alpha = 0.5f;
    k.Frame();
    EXPECT_EQ(ui.CollectCount(), collects);
    // LaidOutRect is in canvas units, so the width reads 400 and not the 267 pixels it covers on
    // screen.
    EXPECT_NEAR(button->GetComponent<UIRect>()->LaidOutRect().width, 400.0f, 1e-4f);
    ASSERT_NE(entryOf(button), nullptr);
    // The button's own alpha is untouched; the 0.5 comes down from the group on its parent.
    EXPECT_FLOAT_EQ(entryOf(button)->alpha, 0.5f);
    group->interactable = false;
    k.Frame();
    EXPECT_FALSE(entryOf(button)->interactable);
    EXPECT_EQ(ui.CollectCount(), collects);

    // Hiding, adding and destroying change the tree: each is collected again.
    struct Change
    {
        const char* what;
        std::function<void()> apply;
        bool buttonListed;
    };
    // Declared outside the table because the "add" step stores the widget here and the "destroy"
    // step uses it later. The steps share one world and depend on their order: "show" undoes
    // "hide", and the canvas is enabled again after being disabled.
    SceneObject* extra = nullptr;
    const Change changes[] = {
        {"hide", [&] { button->SetActive(false); }, false},
        {"show", [&] { button->SetActive(true); }, true},
        {"add",
         [&] {
             extra = k.Widget(panel, "Extra", {0, 0}, {0, 0}, {10, 10});
         },
         true},
        {"destroy", [&] { k.world.Destroy(extra); }, true},
        {"disable the canvas", [&] { k.canvas->SetEnabled(false); }, false},
        {"enable the canvas", [&] { k.canvas->SetEnabled(true); }, true},
    };
    for (const Change& c : changes)
    {
        uint64_t was = ui.CollectCount();
        c.apply();
        // Two frames give a change that is noticed only in the following frame time to be
        // collected, so that the quiet check after it starts from a settled list.
        k.Frame();
        k.Frame();
        EXPECT_GT(ui.CollectCount(), was) << c.what;
        // ... and the frames after it are quiet again.
        was = ui.CollectCount();
        k.Frame();
        EXPECT_EQ(ui.CollectCount(), was) << c.what;
        // Disabling the canvas must drop the button from the list although the button itself is
        // still active.
        EXPECT_EQ(entryOf(button) != nullptr, c.buttonListed) << c.what;
    }
    // The object has been destroyed by now. Its address is only compared with the entries and is
    // not followed.
    EXPECT_EQ(entryOf(extra), nullptr);
}

TEST(UiButtonLook, PressedWhileHeldAndNeverAfterADragOrRelease)
{
    Kit k;
    // At scale 2/3 the button covers 200x100 pixels around the window's centre, x from 540 to 740
    // and y from 310 to 410. The press at (640, 360) lands in its middle and the one at (10, 10)
    // well outside.
    SceneObject* b = k.Widget(k.canvasObject, "Play", {0.5f, 0.5f}, {0, 0}, {300, 150});
    b->AddComponent<UIPicture>();
    auto* button = b->AddComponent<UIButton>();
    k.Frame();
    EXPECT_FALSE(button->IsPressed());
    k.Frame([](InputState& in) { in.OnPointerDown({640, 360}); });
    EXPECT_TRUE(button->IsPressed());
    // A frame with no events must keep the button pressed: holding is a state that lasts until the
    // release, not something each frame has to report.
    k.Frame();
    EXPECT_TRUE(button->IsPressed());
    k.Frame([](InputState& in) { in.OnPointerUp({640, 360}); });
    EXPECT_FALSE(button->IsPressed());
    // A press that starts beside the button never presses it.
    k.Frame([](InputState& in) { in.OnPointerDown({10, 10}); });
    EXPECT_FALSE(button->IsPressed());
    k.Frame([](InputState& in) { in.OnPointerUp({10, 10}); });
}

TEST(UiShowAnimation, PopsInWithAnOvershootAndTheUiCountsItUntilItEnds)
{
    Kit k;
    SceneObject* o = k.Widget(k.canvasObject, "Card", {0.5f, 0.5f}, {0, 0}, {300, 300});
    // Hidden before the component is added, so that the animation starts at SetActive(true) below
    // and the count can be seen at 0 first.
    o->SetActive(false);
    auto* show = o->AddComponent<UIShowAnimation>();
    show->duration = 0.4f;
    show->delay = 0.1f;
    show->fade = true;
    k.Frame();
    EXPECT_EQ(UIAnim::Running(k.world), 0);
    o->SetActive(true);
    EXPECT_EQ(UIAnim::Running(k.world), 2); // the pop and the fade
    // The scale is already 0 before a frame has run. Otherwise the card could show at full size
    // during the 0.1 s delay.
    EXPECT_FLOAT_EQ(o->transform.LocalScale().x, 0.0f);
    float peak = 0.0f;
    // Delay and duration add up to 0.5 s, which is 30 frames at 1/60 s. The other ten leave room
    // for the end to settle.
    for (int f = 0; f < 40; ++f)
    {
        k.Frame();
        // The overshoot lasts just part of the animation, so the largest scale is gathered over
        // all frames; the final value alone would not show it.
        peak = std::max(peak, o->transform.LocalScale().x);
    }
    EXPECT_GT(peak, 1.02f); // OutBack overshoots before settling
    EXPECT_FLOAT_EQ(o->transform.LocalScale().x, 1.0f);
    // The test adds no UIGroup itself. The fade works through one, so the card has it by now.
    EXPECT_FLOAT_EQ(o->GetComponent<UIGroup>()->alpha, 1.0f);
    EXPECT_EQ(UIAnim::Running(k.world), 0);

    // A fade out that deactivates at its end.
    UIAnim::FadeOut(*o, 0.2f, 0.0f, true);
    // The fade takes 12 frames, so 20 are enough for it to end and switch the object off.
    for (int f = 0; f < 20; ++f)
        k.Frame();
    EXPECT_FALSE(o->ActiveSelf());
}

TEST(UiIcons, TheAtlasHoldsEveryIconTheScreensName)
{
    Kit k;
    const UIIcons* atlas = UIIcons::Get(k.world.resources());
    ASSERT_NE(atlas, nullptr);
    for (const char* name : {"gem", "key", "star", "lock", "shop", "gear", "play", "close", "ad", "replay",
                             "skip", "check", "chest", "sound", "music", "vibrate", "back", "coin"})
    {
        float u0, v0, u1, v1;
        EXPECT_TRUE(atlas->Uv(name, u0, v0, u1, v1)) << name;
        // Strictly smaller on both axes: an icon with an empty or mirrored area would fail.
        EXPECT_LT(u0, u1);
        EXPECT_LT(v0, v1);
    }
    // An unknown icon is named once and the picture draws plain.
    std::string error;
    // Unlike an unknown colour name, an unknown icon does not stop the layout from loading. It
    // shows up only as a warning in the log.
    SceneObject* o = k.Load(R"({"name":"I","components":[{"type":"UIPicture","icon":"unicorn"}]})", error);
    ASSERT_TRUE(o) << error;
    k.Frame();
    // The name has been cleared, which leaves nothing to look up or warn about in later frames.
    EXPECT_TRUE(o->GetComponent<UIPicture>()->icon.empty());
    bool warned = false;
    // Log lines reach the Kit's trace capture as events of kind "log", so the test can search
    // their text.
    for (const auto& e : k.trace.OfKind("log"))
        warned |= e["msg"].get<std::string>().find("no icon \"unicorn\"") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST(UiLayoutDump, WidgetsInWindowPixelsFromTheTopLeftWithTheirTextAndState)
{
    Kit k(1280, 720);
    float s = 720.0f / 1080.0f;
    SceneObject* play = k.Widget(k.canvasObject, "StartButton", {0.5f, 0}, {0, 150}, {300, 120});
    play->AddComponent<UIPicture>();
    auto* button = play->AddComponent<UIButton>();
    // The label is a child of the button and has no text of its own to press: with raycastTarget
    // off it does not take the pointer from the button.
    SceneObject* label = k.Widget(play, "Label", {0.5f, 0.5f}, {0, 0}, {300, 120});
    label->AddComponent<UIText>()->text = "PLAY";
    label->GetComponent<UIText>()->raycastTarget = false;
    SceneObject* title = k.Widget(k.canvasObject, "Title", {0.5f, 1}, {0, -100}, {900, 150});
    auto* titleText = title->AddComponent<UIText>();
    titleText->text = "LEVEL 12";
    titleText->fontSize = 100;
    SceneObject* hidden = k.Widget(k.canvasObject, "Hidden", {0, 0}, {0, 0}, {10, 10});
    hidden->AddComponent<UIPicture>()->color.a = 0.0f; // an invisible picture is no widget
    k.Frame();

    OrderedJson d = UISystem::DumpLayout(k.world);
    EXPECT_EQ(d["size"], OrderedJson::array({1280, 720}));
    std::map<std::string, OrderedJson> byPath;
    for (const auto& w : d["widgets"])
        byPath[w["path"].get<std::string>()] = w;
    // The three are the button, its label and the title. The picture with alpha 0 is left out.
    ASSERT_EQ(byPath.size(), 3u) << d.dump();
    const OrderedJson& b = byPath["Home/StartButton"];
    EXPECT_EQ(b["type"], "button");
    EXPECT_EQ(b["text"], "PLAY"); // a button reads as its label
    EXPECT_EQ(b["interactable"], true);
    // 150 units up from the bottom edge, centred: top-left origin puts its top at 720 - (150 + 60) s.
    EXPECT_NEAR(b["rect"][0].get<double>(), 640 - 150 * s, 0.01);
    EXPECT_NEAR(b["rect"][1].get<double>(), 720 - 210 * s, 0.01);
    EXPECT_NEAR(b["rect"][2].get<double>(), 300 * s, 0.01);
    const OrderedJson& t = byPath["Home/Title"];
    EXPECT_EQ(t["type"], "text");
    EXPECT_EQ(t["interactable"], false);
    // The letters are narrower than the 900-unit box and sit inside it.
    EXPECT_LT(t["textRect"][2].get<double>(), 900 * s);
    // `rect` is the widget's box and `textRect` the area of its letters. Centred text narrower
    // than its box begins to the right of the box's left edge.
    EXPECT_GT(t["textRect"][0].get<double>(), t["rect"][0].get<double>());

    button->interactable = false;
    k.Frame();
    const OrderedJson after = UISystem::DumpLayout(k.world);
    for (const auto& w : after["widgets"])
    {
        if (w["path"] == "Home/StartButton")
        {
            // A disabled button keeps its place in the dump and only the flag changes.
            // LayoutProblems counts a widget as a control by this flag.
            EXPECT_EQ(w["interactable"], false);
        }
    }
}

TEST(UiLayoutRules, CatchOverlapsAndControlsOrTextsOutsideTheWindow)
{
    struct Case
    {
        const char* name;
        std::function<void(Kit&)> build;
        // The fragments of one case are all looked for in the same message, since a case expects
        // either one problem or none.
        std::vector<std::string> want; // fragments, one per expected problem
    };
    // LayoutProblems treats just interactable widgets as controls, so each box here gets a
    // UIButton on top of its picture.
    auto button = [](Kit& k, SceneObject* parent, const char* name, Vector2 anchor, Vector2 pos, Vector2 size)
    {
        SceneObject* o = k.Widget(parent, name, anchor, pos, size);
        o->AddComponent<UIPicture>();
        o->AddComponent<UIButton>();
        return o;
    };
    auto text = [](Kit& k, const char* name, Vector2 pos, Vector2 size, const char* s)
    {
        SceneObject* o = k.Widget(k.canvasObject, name, {0.5f, 0.5f}, pos, size);
        o->AddComponent<UIText>()->text = s;
        return o;
    };
    const Case cases[] = {
        {"apart",
         [&](Kit& k)
         {
             // A spans -350 to -50 units from the centre and B 50 to 350, which leaves a gap of
             // 100 units.
             button(k, k.canvasObject, "A", {0.5f, 0.5f}, {-200, 0}, {300, 100});
             button(k, k.canvasObject, "B", {0.5f, 0.5f}, {200, 0}, {300, 100});
         },
         {}},
        {"overlapping",
         [&](Kit& k)
         {
             // Now A ends at 50 and B begins at -50. They share 100 units, about 67 pixels, far
             // more than the one pixel of slack.
             button(k, k.canvasObject, "A", {0.5f, 0.5f}, {-100, 0}, {300, 100});
             button(k, k.canvasObject, "B", {0.5f, 0.5f}, {100, 0}, {300, 100});
         },
         {"control Home/A", "overlaps control Home/B"}},
        {"inside another",
         [&](Kit& k)
         {
             SceneObject* card = button(k, k.canvasObject, "Card", {0.5f, 0.5f}, {0, 0}, {600, 400});
             // Buy reaches from 30 to 130 units above the card's lower edge and is narrower than
             // the card. It lies wholly inside, which the rule allows.
             button(k, card, "Buy", {0.5f, 0}, {0, 80}, {300, 100});
         },
         {}},
        {"off the right edge",
         [&](Kit& k) {
             // Centred on the right edge, so half its width, 150 units or 100 pixels, hangs
             // outside the window.
             button(k, k.canvasObject, "Shop", {1, 0.5f}, {0, 0}, {300, 100});
         },
         {"control Home/Shop", "outside the window"}},
        {"texts written over each other",
         [&](Kit& k)
         {
             text(k, "Gems", {0, 0}, {600, 100}, "1250");
             // Only 20 units, about 13 pixels, higher than the other text, so the letters
             // themselves cross and not just the boxes.
             text(k, "Balance", {0, 20}, {600, 100}, "99999");
         },
         {"text Home/Gems", "written over text Home/Balance"}},
        {"text boxes that overlap but letters that do not",
         [&](Kit& k)
         {
             // The boxes share the 300 units around the centre, but the texts sit at opposite
             // outer ends. The case fails if the rule reads `rect` instead of `textRect`.
             SceneObject* a = text(k, "Left", {-150, 0}, {600, 100}, "12");
             a->GetComponent<UIText>()->alignment = UITextAlign::MiddleLeft;
             SceneObject* b = text(k, "Right", {150, 0}, {600, 100}, "34");
             b->GetComponent<UIText>()->alignment = UITextAlign::MiddleRight;
         },
         {}},
        {"text past the top",
         [&](Kit& k) {
             // The window is 1080 units high, so its top is 540 above the centre. The text is
             // centred at 560, beyond the edge.
             text(k, "Title", {0, 560}, {900, 200}, "LEVEL COMPLETE");
         },
         {"text Home/Title", "outside the window"}},
    };
    for (const Case& c : cases)
    {
        Kit k(1280, 720);
        c.build(k);
        // The frame has to run before the check: it lays out the widgets that `build` has just
        // added, and the dump reads those positions.
        k.Frame();
        std::vector<std::string> got = test::LayoutProblems(k.world);
        ASSERT_EQ(got.size(), c.want.empty() ? 0u : 1u) << c.name << "\n" << test::JoinProblems(got);
        for (const std::string& fragment : c.want)
            EXPECT_NE(got[0].find(fragment), std::string::npos) << c.name << ": " << got[0];
    }
}

TEST(UiKitData, BadPalettesAndAtlasesAreRefusedWithTheFieldNamed)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* fragment; // in the error
    };
    // The "no colours" case holds the spelling "colours" where the reader wants "colors", so it
    // counts as missing. A slash is refused in a name because a layout's colour uses it to
    // separate name and alpha.
    const Case palettes[] = {
        {"not an object", "[1,2]", "expected {\"colors\""},
        {"no colours", R"({"colours":{}})", "expected {\"colors\""},
        {"bad hex", R"({"colors":{"Primary":"#12345"}})", "colors.Primary"},
        {"channel out of range", R"({"colors":{"Dim":[0,0,2,1]}})", "colors.Dim"},
        {"a slash in a name", R"({"colors":{"A/B":"#FFFFFF"}})", "colors.A/B"},
    };
    for (const Case& c : palettes)
    {
        UIPalette p;
        std::string error;
        EXPECT_FALSE(UIPalette::Read(nlohmann::json::parse(c.json), p, error)) << c.name;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << ": " << error;
    }
    // "gem" starts at 5 and is 10 wide, so it would end at 15 in a picture of 10. "key" lies
    // inside the picture but has no width.
    const Case atlases[] = {
        {"no picture", R"({"size":[10,10],"icons":{}})", "picture"},
        {"bad size", R"({"picture":"UI/Icons","size":[0,10],"icons":{}})", "size"},
        {"icon outside", R"({"picture":"UI/Icons","size":[10,10],"icons":{"gem":[5,5,10,10]}})", "icons.gem"},
        {"icon of no size", R"({"picture":"UI/Icons","size":[10,10],"icons":{"key":[0,0,0,4]}})",
         "icons.key"},
    };
    for (const Case& c : atlases)
    {
        UIIcons a;
        std::string error;
        EXPECT_FALSE(UIIcons::Read(nlohmann::json::parse(c.json), a, error)) << c.name;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << ": " << error;
    }
    UIPalette good;
    std::string error;
    ASSERT_TRUE(UIPalette::Read(nlohmann::json::parse(R"({"colors":{"Ink":"#1E224780","Sky":[0.5,0.7,1]}})"),
                                good, error))
        << error;
    // The last two hex digits are the alpha: 80 is 128 of 255. A colour given as three numbers is
    // opaque.
    EXPECT_NEAR(good.colors["Ink"].a, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(good.colors["Sky"].a, 1.0f);
}

TEST(UiTextFit, LongTextShrinksIntoItsRectangleButNotBelowItsMinimum)
{
    Kit k;
    SceneObject* o = k.Widget(k.canvasObject, "Label", {0.5f, 0.5f}, {0, 0}, {300, 100});
    auto* text = o->AddComponent<UIText>();
    text->fontSize = 80;
    text->text = "OK";
    UITextBlock block;
    const Font& font = UIFont(k.world, "");
    k.Frame();
    // LayoutText is called directly with the rectangle from the one frame above. The changes of
    // text below therefore need no further frame; only the fitted size in `block` differs.
    LayoutText(*text, font, o->GetComponent<UIRect>()->LaidOutRect(), block);
    EXPECT_FLOAT_EQ(block.size, 80.0f) << "short text keeps its size";
    text->text = "COMING SOON";
    LayoutText(*text, font, o->GetComponent<UIRect>()->LaidOutRect(), block);
    EXPECT_LT(block.size, 80.0f);
    EXPECT_LE(block.ink.width, 300.0f + 0.01f) << "it fits the width";
    text->text = "A VERY MUCH LONGER LABEL THAN FITS";
    LayoutText(*text, font, o->GetComponent<UIRect>()->LaidOutRect(), block);
    // With no minimum set, shrinking stops at half the font size, here 40 of 80, however long the
    // text is.
    EXPECT_FLOAT_EQ(block.size, 40.0f) << "half the size at most, by default";
    text->minFontSize = 80;
    LayoutText(*text, font, o->GetComponent<UIRect>()->LaidOutRect(), block);
    EXPECT_FLOAT_EQ(block.size, 80.0f) << "a minimum equal to the size forbids shrinking";
}

TEST(UiDrawCollect, AnAnimatedScreenAllocatesNothingOnceItsWidgetsAreListed)
{
    Kit k;
    SceneObject* panel = k.Widget(k.canvasObject, "Panel", {0.5f, 0.5f}, {0, 0}, {600, 400});
    auto* back = panel->AddComponent<UIPicture>();
    back->cornerRadius = 40;
    back->outline = 6;
    back->shadow = 12;
    back->shadowOffset = {0, -10};
    SceneObject* label = k.Widget(panel, "Count", {0.5f, 1}, {0, -60}, {400, 100});
    auto* count = label->AddComponent<UIText>();
    count->text = "1000";
    count->outline = 3;
    SceneObject* holder = k.Widget(panel, "Model", {0.5f, 0}, {0, 120}, {160, 160});
    holder->AddComponent<UIModel>();
    SceneObject* cube = k.world.CreateObject("Cube");
    cube->transform.SetParent(&holder->transform, false);
    cube->AddComponent<MeshFilter>()->shape = "cube";
    cube->AddComponent<MeshRenderer>();
    // Called once the cube hangs under the holder, so that there is a model below it to act on.
    holder->GetComponent<UIModel>()->KeepOnUiLayer();

    // These three live across both rounds of the animation, so the second can reuse the storage
    // the first made them grow to.
    RenderAssets assets;
    UiCollector collector;
    UiLists lists;
    // The count goes up, the panel pops in and slides, the model turns: no widget comes or goes.
    auto animate = [&]
    {
        for (int i = 1; i <= 30; ++i)
        {
            // The values run from 1037 to 2110, four digits throughout, so the new text needs no
            // more room than the old. The second round repeats the same numbers and meets no digit
            // for the first time.
            count->text = std::to_string(1000 + i * 37);
            // The scale climbs from about 0.52 to exactly 1 and starts over in the second round.
            panel->transform.SetLocalScale(Vector3{0.5f + i / 60.0f});
            panel->GetComponent<UIRect>()->anchoredPosition = {static_cast<float>(i), 0};
            k.Frame();
            collector.Collect(k.world, 1280, 720, assets, lists);
        }
    };
    // The first time round the lists grow to the room the screen needs.
    animate();
    ASSERT_FALSE(lists.runs.empty());
    long before = AllocationCount();
    animate();
    EXPECT_EQ(AllocationCount() - before, 0);
    // Shows that the model was still being collected in the measured round, so the zero above
    // includes its cost.
    EXPECT_GT(lists.modelCount, 0u);
}
