#pragma once
// The engine's immediate-mode debug interface, on Dear ImGui: developer tools drawn over the game,
// apart from the game's screens and their widgets. One per world, made on first use. It reads the
// world's input (the same in a window and headless, so tests click it like a player), and each
// frame's widgets are also kept as a list (kind, label, rectangle) for tests and dumps.
//
// A frame: Step (a frame hook, before LateUpdate) ends the previous GUI frame if nobody drew it and
// starts a new one; components issue widgets in LateUpdate; a window then draws the frame
// (GlDebugGui). Coordinates are window pixels with the origin at the top left, y down, as ImGui's.

#include "platform/math/Math.h"
#include "platform/scene/FrameHook.h"
#include "platform/ui/Rect.h"

#include <string>
#include <string_view>
#include <vector>

struct ImGuiContext;
struct ImDrawData;

namespace sq
{
class InputState;

class DebugGui : public FrameHook
{
public:
    // Made by World::System; use Of.
    explicit DebugGui(World& world);
    ~DebugGui() override;
    DebugGui(const DebugGui&) = delete;
    DebugGui& operator=(const DebugGui&) = delete;
    static DebugGui& Of(World& world);
    static DebugGui* Find(World& world);

    // Called every frame: closes the last frame and opens the next with the input's pointer.
    void Step(World& world) override;

    struct Widget
    {
        std::string kind;  // label, button, checkbox, slider, panel
        std::string label; // as shown (without ImGui's "##id" part)
        Rect rect;         // window pixels, top left origin
        bool enabled = true;
    };
    // Widgets issued in the frame now open (or the last one, once it is closed).
    const std::vector<Widget>& Widgets() const { return m_widgets; }
    const Widget* FindWidget(std::string_view label) const;

    // ---- fixed-place widgets over the whole window
    void Label(const Rect& rect, std::string_view text, float fontPixels, const Color& color);
    // True on the frame it is clicked. A disabled button is drawn greyed and never clicks.
    bool Button(const Rect& rect, std::string_view text, float fontPixels, bool enabled = true);

    // ---- a movable tool panel with widgets one under the other
    void BeginPanel(std::string_view title, Vector2 firstPosition, float width);
    void EndPanel();
    void Text(std::string_view text);
    bool PanelButton(std::string_view text, bool enabled = true);
    bool Checkbox(std::string_view text, bool& value);
    bool SliderInt(std::string_view text, int& value, int min, int max);
    void SameLine();

    // ---- free drawing behind every panel
    void Line(Vector2 from, Vector2 to, const Color& color, float thickness = 1.0f);

    // Finishes the open frame and hands out its draw lists (null when nothing is open). The
    // window's drawer calls it after the game is drawn.
    ImDrawData* Finish();
    // Unique to this interface in the process: a drawer's cue that the font atlas is another one.
    unsigned long Serial() const { return m_serial; }

private:
    void Record(const char* kind, std::string_view label, bool enabled = true);
    void BeginOverlay();
    void MakeCurrent() const;

    World& m_world;
    unsigned long m_serial = 0;
    ImGuiContext* m_context = nullptr;
    bool m_open = false;
    bool m_overlayBegun = false;
    bool m_inPanel = false;
    float m_overlayFontBase = 1.0f;
    std::vector<Widget> m_widgets;
};
} // namespace sq
