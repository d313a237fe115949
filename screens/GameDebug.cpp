/*
 * Draws debug tools over the running game and can walk a range of levels unattended, taking a
 * picture of each. Update keeps the frame time and the toggle going even while the overlay is
 * hidden; LateUpdate issues the widgets afresh each frame. The step buttons and the panel's jump
 * all end in GoToLevel, which changes the profile's level and reloads the gameplay scene. The
 * screenshot walk is a separate routine, begun in Start from settings that Awake has read, and it
 * does not depend on the overlay being shown.
 */
#include "screens/GameDebug.h"

#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/math/Math.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/render/Renderers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/DebugGui.h"
#include "platform/ui/UICanvas.h"
#include "profile/Profile.h"
#include "screens/IRunHost.h"
#include "screens/SceneMaster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>

using namespace sq;

SQ_REGISTER_COMPONENT(GameDebug)

namespace
{
const Color LABEL_COLOR{0.0f, 0.0f, 0.5f, 1.0f};
const Color PLAYER_VOLUME_COLOR{0.2f, 1.0f, 0.3f, 1.0f};
const Color ELEMENT_VOLUME_COLOR{1.0f, 0.6f, 0.1f, 1.0f};

// Accepts a whole number from 1 to 999999 and gives the fallback for all else: "12" gives 12,
// while "12a", "0" and "-3" do not pass. A number too large for strtol comes back as the largest
// long, which the range test rejects.
int ParseInt(const std::string& text, int fallback)
{
    if (text.empty()) return fallback;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' && v > 0 && v < 1000000 ? static_cast<int>(v) : fallback;
}
} // namespace

void GameDebug::Fields(FieldVisitor& v)
{
    v.Field("debug", debug);
    v.Field("autoScreenshot", autoScreenshot);
    v.Field("showTools", showTools);
    v.Field("showTriggerVolumes", showTriggerVolumes);
    v.Field("screenshotFolder", screenshotFolder);
}

void GameDebug::Awake()
{
    world().DontDestroyOnLoad(Object());
    if (Application::Option("debug") == "1") debug = true;
    std::string folder = Application::Option("autoScreenshots");
    if (!folder.empty())
    {
        autoScreenshot = true;
        screenshotFolder = folder;
        // The first level has to be read before the last, since it is the fallback there: giving
        // just the first level takes one picture.
        screenshotFirstLevel = ParseInt(Application::Option("autoScreenshotFirst"), 1);
        screenshotLastLevel = ParseInt(Application::Option("autoScreenshotLast"), screenshotFirstLevel);
    }
}

void GameDebug::Start()
{
    if (autoScreenshot) StartRoutine(IEAutoScreenshots());
}

void GameDebug::Update()
{
    // Moves a tenth of the way to the newest frame time, so one slow frame barely shows: from 16
    // ms, a 36 ms frame raises the value to 18 ms. Unscaled time keeps the readout real when the
    // game is slowed or paused.
    deltaTime += (world().time.unscaledDeltaTime - deltaTime) * 0.1f;
    if (const InputState* input = Application::Input(); input && input->KeyPressed(Key::F3)) debug = !debug;
}

std::string GameDebug::FrameTimeText() const
{
    // Before the first measured frame the time is 0, and the test avoids dividing by it. 0.02 s
    // reads as "20.0 ms (50 fps)".
    double fps = deltaTime > 0.0f ? 1.0 / deltaTime : 0.0;
    return fmt::format("{:.1f} ms ({:.0f} fps)", deltaTime * 1000.0, fps);
}

std::string GameDebug::ScreenshotName(int level)
{
    // Three digits is a minimum width, so names sort in level order up to 999; level 1234 gives
    // "level_1234.png".
    return fmt::format("level_{:03d}.png", level);
}

// Without a profile nothing happens, not even the reload. Levels below 1 become 1, and both the
// profile and a forced level are updated before the reload is requested.
void GameDebug::GoToLevel(int level)
{
    Profile* profile = Profile::Instance();
    if (!profile) return;
    level = std::max(1, level);
    profile->SetLevel(level);
    // A level forced on the command line would otherwise win over the walk.
    if (!Application::Option("level").empty()) Application::SetOption("level", std::to_string(level));
    if (SceneMaster* sm = SceneMaster::Instance()) sm->ReloadScene(SceneID::Gameplay);
}

void GameDebug::StepLevel(int delta)
{
    Profile* profile = Profile::Instance();
    if (!profile) return;
    int level = profile->Level();
    std::string forced = Application::Option("level");
    // A forced level is the one stepped from: with 12 forced and 5 in the profile, Next goes to
    // 13, not 6.
    if (!forced.empty()) level = std::atoi(forced.c_str());
    // Level 0 has no level in the catalogue: the walk stops at the first.
    if (level + delta < 1) return;
    GoToLevel(level + delta);
}

void GameDebug::LateUpdate()
{
    // Leaving here also skips ApplyHud, so closing the overlay while the HUD is hidden leaves the
    // HUD hidden.
    if (!debug) return;
    DebugGui& gui = DebugGui::Of(world());
    const float w = static_cast<float>(Application::ScreenWidth());
    const int screenHeight = Application::ScreenHeight();
    const float h = static_cast<float>(screenHeight);

    // Two percent of the height in whole pixels: 1080 gives 21.
    const float labelHeight = static_cast<float>(screenHeight * 2 / 100);
    gui.Label(Rect{0.0f, 0.0f, w, labelHeight}, FrameTimeText(), labelHeight, LABEL_COLOR);

    Profile* profile = Profile::Instance();
    int level = profile ? profile->Level() : 1;
    if (gui.Button(Rect{w - BUTTON_WIDTH, h - BUTTON_HEIGHT, BUTTON_WIDTH, BUTTON_HEIGHT}, "Next",
                   BUTTON_FONT_PIXELS))
        StepLevel(1);
    if (gui.Button(Rect{0.0f, h - BUTTON_HEIGHT, BUTTON_WIDTH, BUTTON_HEIGHT}, "Prev", BUTTON_FONT_PIXELS,
                   level > 1))
        StepLevel(-1);

    if (showTools) DrawTools();
    if (showTriggerVolumes) DrawTriggerVolumes();
    // Repeated each frame so that the canvases of a freshly reloaded gameplay scene take on the
    // chosen state too.
    ApplyHud();
}

void GameDebug::DrawTools()
{
    DebugGui& gui = DebugGui::Of(world());
    Profile* profile = Profile::Instance();
    // Returns before BeginPanel, so that each opened panel reaches its EndPanel.
    if (!profile) return;
    gui.BeginPanel("Level tools", Vector2{10.0f, 40.0f}, 300.0f);
    gui.Text(fmt::format("Level {}   gems {}   keys {}", profile->Level(), profile->Coins(),
                         profile->KeyAmount()));
    gui.Text(fmt::format("Skin progress {:.0f} %", profile->SkinProgress() * 100.0f));
    // jumpLevel is a public field, so it is raised to the slider's lower end before use. The upper
    // end is 60 or the profile's level if that is higher: at level 75 the range is 1 to 75.
    jumpLevel = std::max(1, jumpLevel);
    gui.SliderInt("##level", jumpLevel, 1, std::max(60, profile->Level()));
    gui.SameLine();
    if (gui.PanelButton("Go")) GoToLevel(jumpLevel);
    // The saturating sum stops at the type's limit instead of overflowing under repeated presses.
    if (gui.PanelButton("+1000 gems")) profile->SetCoins(sq::SaturatingAdd(profile->Coins(), 1000));
    gui.SameLine();
    if (gui.PanelButton("+1 key")) profile->SetKeyAmount(sq::SaturatingAdd(profile->KeyAmount(), 1));
    gui.SameLine();
    if (gui.PanelButton("+3 keys")) profile->SetKeyAmount(sq::SaturatingAdd(profile->KeyAmount(), 3));
    if (gui.PanelButton("Fill skin progress")) profile->SetSkinProgress(1.0f);
    // The checkbox shows the opposite of the stored flag, so it works on a copy that is turned
    // back when it changes.
    bool hudShown = !hudHidden;
    if (gui.Checkbox("HUD", hudShown)) hudHidden = !hudShown;
    gui.SameLine();
    gui.Checkbox("Trigger volumes", showTriggerVolumes);
    gui.EndPanel();
}

void GameDebug::ApplyHud()
{
    // The HUD is the gameplay scene's own UI; overlay screens stay as they are.
    for (Scene* scene : world().LoadedScenes())
    {
        if (scene->Name() != "Gameplay") continue;
        for (SceneObject* root : scene->Roots())
        {
            std::vector<UICanvas*> canvases;
            root->GetComponentsInChildren(canvases, true);
            // A canvas is touched when its active flag equals hudHidden, that is, when it is in
            // the wrong state; the rest are left alone.
            for (UICanvas* canvas : canvases)
                if (canvas->Object()->ActiveSelf() == hudHidden) canvas->Object()->SetActive(!hudHidden);
        }
    }
}

void GameDebug::DrawTriggerVolumes()
{
    Camera* camera = Camera::Main();
    if (!camera) return;
    DebugGui& gui = DebugGui::Of(world());
    const float h = static_cast<float>(Application::ScreenHeight());
    for (TriggerVolume* volume : world().FindObjectsOfType<TriggerVolume>())
    {
        if (!volume->IsActiveAndEnabled()) continue;
        Bounds b = volume->WorldBounds();
        Vector3 lo = b.Min(), hi = b.Max();
        Vector2 corners[8];
        bool visible = true;
        for (int i = 0; i < 8; ++i)
        {
            // The three bits of i pick the high or low side on x, y and z: corner 5 is high x, low
            // y, high z.
            Vector3 p{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
            Vector3 s = camera->WorldToScreenPoint(p);
            // Behind the camera a box cannot be drawn as lines on the screen.
            if (s.z <= 0.0f) visible = false;
            // Turns y over, from counting up the screen to counting down it: at height 1080, 1000
            // becomes 80.
            corners[i] = {s.x, h - s.y};
        }
        if (!visible) continue;
        const Color& color = volume->dynamic ? PLAYER_VOLUME_COLOR : ELEMENT_VOLUME_COLOR;
        // An edge joins two corners that differ in one bit. Drawing it from the corner where that
        // bit is clear gives each of the 12 edges once; corner 0 draws to 1, 2 and 4.
        for (int i = 0; i < 8; ++i)
            for (int axis : {1, 2, 4})
                if (!(i & axis)) gui.Line(corners[i], corners[i | axis], color, 1.5f);
    }
}

Routine GameDebug::IEAutoScreenshots()
{
    // With the last level left at 0, or set below the first, the walk covers the first level
    // alone.
    const int last = std::max(screenshotFirstLevel, screenshotLastLevel);
    if (Profile* profile = Profile::Instance()) profile->SetLevel(screenshotFirstLevel);
    // Clears a forced level, which would otherwise override the profile's level that this walk
    // advances.
    Application::SetOption("level", "");
    if (SceneMaster* sm = SceneMaster::Instance()) sm->ReloadScene(SceneID::Gameplay);
    for (int level = screenshotFirstLevel; level <= last; ++level)
    {
        // The new run is up once its scene has loaded and its controller registered.
        co_await WaitFrame{};
        while (world().HasPendingSceneOps() || !IRunHost::Current())
            co_await WaitFrame{};
        co_await WaitFrame{};
        if (IRunHost* run = IRunHost::Current()) run->Play();
        co_await WaitSeconds{PLAY_BEFORE_SCREENSHOT_SECONDS};
        std::string path = (std::filesystem::path(screenshotFolder) / ScreenshotName(level)).string();
        Application::CaptureScreenshot(path);
        m_screenshots.push_back(path);
        co_await WaitFrame{}; // the picture is taken once this frame is drawn
        // The profile moves on after the last picture too: a walk from 3 to 5 leaves it at 6. The
        // break below then skips a reload that no picture needs.
        if (Profile* profile = Profile::Instance()) profile->SetLevel(sq::SaturatingAdd(profile->Level(), 1));
        if (level == last) break;
        co_await WaitFrame{};
        if (SceneMaster* sm = SceneMaster::Instance()) sm->ReloadScene(SceneID::Gameplay);
    }
    Application::RequestQuit();
}
