#pragma once
// The developer overlay, drawn with the engine's immediate-mode debug interface over the game
// (not with the screens): a frame-time readout, "Prev" and "Next" to walk the levels, and a tool
// panel for level designers (jump to a level, gems and keys, a full skin progress, the HUD on or
// off, the trigger volumes drawn as boxes). Shown while `debug` is set: `--debug` sets it, F3
// toggles it in a window. It lives in the boot scene and survives every screen change.
//
// With `autoScreenshot` set it walks levels one picture at a time: each level is started, left to
// run half a second and captured as "level_NNN.png" into the application's screenshot folder.

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"

#include <string>
#include <vector>

class GameDebug : public sq::ComponentT<GameDebug>
{
public:
    static constexpr const char* TYPE = "GameDebug";
    static constexpr float BUTTON_WIDTH = 150.0f;
    static constexpr float BUTTON_HEIGHT = 70.0f;
    static constexpr float BUTTON_FONT_PIXELS = 50.0f;
    static constexpr float PLAY_BEFORE_SCREENSHOT_SECONDS = 0.5f;

    bool debug = false;
    bool autoScreenshot = false;
    float deltaTime = 0.0f; // smoothed real seconds per frame
    // The tools beyond the readout and the two buttons.
    bool showTools = true;
    bool showTriggerVolumes = false;
    bool hudHidden = false;
    int jumpLevel = 1;
    // The auto-screenshot walk: levels first..last (last 0: one level), into screenshotFolder.
    int screenshotFirstLevel = 1;
    int screenshotLastLevel = 0;
    std::string screenshotFolder = "Screenshots";

    GameDebug()
    {
        UseUpdate();
        UseLateUpdate();
    }
    void Fields(sq::FieldVisitor& v) override;
    // Called once: takes `--debug` and the auto-screenshot options, and stays across screens.
    void Awake() override;
    void Start() override;
    // Called every frame: the smoothed frame time and the F3 toggle.
    void Update() override;
    // Called every frame after the tweens: issues the overlay's widgets.
    void LateUpdate() override;

    // "{0:0.0} ms ({1:0.} fps)" of the smoothed frame time.
    std::string FrameTimeText() const;
    // The walk's pictures, in the order they were asked for.
    const std::vector<std::string>& Screenshots() const { return m_screenshots; }
    // "level_007.png" for 7.
    static std::string ScreenshotName(int level);

    // The level by `delta` (Prev stops at level 1), saved at the frame's end, and a new run on it.
    void StepLevel(int delta);
    void GoToLevel(int level);

private:
    void DrawTools();
    void DrawTriggerVolumes();
    void ApplyHud();
    sq::Routine IEAutoScreenshots();

    std::vector<std::string> m_screenshots;
};
