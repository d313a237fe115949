/*
 * Draws debug widgets through a Dear ImGui context of its own. Step opens an ImGui frame from the
 * screen size, unscaled time and pointer; the drawing calls add to it while m_open is set, and
 * Finish closes it and returns the draw data. Outside that span the drawing calls do nothing.
 * Labels, buttons, panels and other controls are also listed in m_widgets with their screen
 * rectangles, measured from the top left, so FindWidget can look them up until the next Step
 * clears the list.
 */
#include "platform/ui/DebugGui.h"

#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <atomic>
#include <imgui.h>
#include <string>

namespace sq
{
namespace
{
// Panels use the small face; the big buttons the large one, so neither is scaled far.
constexpr float SMALL_FONT_PIXELS = 18.0f;
constexpr float LARGE_FONT_PIXELS = 50.0f;

ImVec4 ToImGui(const Color& c)
{
    return ImVec4(c.r, c.g, c.b, c.a);
}

// What ImGui shows of a label: the part before "##".
std::string_view Visible(std::string_view label)
{
    // "Play##2" has its "##" at 4 and gives "Play"; a label that starts with "##" gives an empty
    // view. The result points into the caller's characters, so Record copies it.
    size_t hash = label.find("##");
    return hash == std::string_view::npos ? label : label.substr(0, hash);
}

// NoBringToFrontOnFocus matters because this window covers the whole screen: a click on one of its
// buttons must not raise it above the panels.
constexpr ImGuiWindowFlags OVERLAY_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoBringToFrontOnFocus |
                                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
} // namespace

DebugGui::DebugGui(World& world) : m_world(world)
{
    // Serials count up from 1, and the atomic keeps them distinct even if worlds are built on
    // several threads.
    static std::atomic<unsigned long> s_serial{0};
    m_serial = ++s_serial;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    m_context = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of a debug tool's window layout is worth a file in the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    std::filesystem::path font = world.resources().Resolve("Fonts/DejaVuSans-Bold", ".ttf");
    ImFontConfig config;
    config.OversampleH = 1;
    config.OversampleV = 1;
    // Drawing code indexes Fonts[0] as the small face and Fonts[1] as the large one, so both must
    // load, in this order. If only the first loads, the fallback clears it to keep the indices
    // right.
    if (font.empty() || !io.Fonts->AddFontFromFileTTF(font.c_str(), SMALL_FONT_PIXELS, &config) ||
        !io.Fonts->AddFontFromFileTTF(font.c_str(), LARGE_FONT_PIXELS, &config))
    {
        // The built-in face, twice: the same look at either size, only blockier when large.
        io.Fonts->Clear();
        io.Fonts->AddFontDefault();
        io.Fonts->AddFontDefault();
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Called for its side effect: it builds the font atlas, which must exist before NewFrame. The
    // pixels themselves are not used here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 6.0f;
    ImGui::GetStyle().FrameRounding = 4.0f;
    ImGui::SetCurrentContext(previous);
}

DebugGui::~DebugGui()
{
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(m_context);
    // If this context was the current one it has just been freed, so it must not be made current
    // again.
    if (previous != m_context) ImGui::SetCurrentContext(previous);
}

DebugGui& DebugGui::Of(World& world)
{
    return world.System<DebugGui>();
}

DebugGui* DebugGui::Find(World& world)
{
    return world.FindSystem<DebugGui>();
}

// ImGui works on one global current context, which another instance may have changed, so the
// methods here call this before touching ImGui. It is not switched back afterwards.
void DebugGui::MakeCurrent() const
{
    ImGui::SetCurrentContext(m_context);
}

void DebugGui::Step(World& world)
{
    MakeCurrent();
    if (m_open) ImGui::Render(); // nobody drew it (headless): the frame still ends
    ImGuiIO& io = ImGui::GetIO();
    const float width = static_cast<float>(Application::ScreenWidth());
    const float height = static_cast<float>(Application::ScreenHeight());
    io.DisplaySize = ImVec2(width, height);
    // Unscaled time keeps the widgets responsive while the game is paused. The floor is there
    // because ImGui needs a step above zero.
    io.DeltaTime = std::max(world.time.unscaledDeltaTime, 1e-4f);
    if (const InputState* input = Application::Input())
    {
        Vector2 p = input->PointerPixels();
        // The pointer's y counts up from the bottom and ImGui's down from the top: at height 720,
        // a pointer y of 700 becomes 20.
        io.MousePos = ImVec2(p.x, height - p.y);
        // A tap that went down and up inside one frame still counts as held for this one.
        io.MouseDown[0] = input->PointerHeld() || input->PointerPressed();
        io.MouseWheel = input->WheelSteps().y;
        io.MouseWheelH = input->WheelSteps().x;
    }
    ImGui::NewFrame();
    m_widgets.clear();
    m_open = true;
}

// Reads the rectangle of ImGui's last item, so call it right after the widget and before End.
// Corners (10, 20) and (110, 50) are stored as position 10, 20 and size 100 by 30.
void DebugGui::Record(const char* kind, std::string_view label, bool enabled)
{
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    m_widgets.push_back(
        {kind, std::string(Visible(label)), Rect{min.x, min.y, max.x - min.x, max.y - min.y}, enabled});
}

// Returns the first match in drawing order, or null. The pointer goes stale as soon as another
// widget is recorded or Step clears the list.
const DebugGui::Widget* DebugGui::FindWidget(std::string_view label) const
{
    for (const Widget& w : m_widgets)
        if (w.label == label) return &w;
    return nullptr;
}

// Calls in one frame reopen the same window by its fixed name and append to it; each needs its own
// ImGui::End. With the window at (0, 0), cursor positions inside it equal screen pixels.
void DebugGui::BeginOverlay()
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##DebugOverlay", nullptr, OVERLAY_FLAGS);
    ImGui::PopStyleVar();
}

void DebugGui::Label(const Rect& rect, std::string_view text, float fontPixels, const Color& color)
{
    if (!m_open) return;
    MakeCurrent();
    BeginOverlay();
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    ImGui::PushFont(font);
    // The scale belongs to the shared overlay window, so each widget sets its own. Asking for 27
    // pixels from the 18 pixel face gives 1.5.
    ImGui::SetWindowFontScale(fontPixels / font->FontSize);
    ImGui::PushClipRect(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height), true);
    ImGui::SetCursorPos(ImVec2(rect.x, rect.y));
    ImGui::PushStyleColor(ImGuiCol_Text, ToImGui(color));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopClipRect();
    ImGui::PopFont();
    m_widgets.push_back({"label", std::string(text), rect, true});
    ImGui::End();
}

// The text is also the ImGui ID, so two overlay buttons with the same caption need different "##"
// suffixes.
bool DebugGui::Button(const Rect& rect, std::string_view text, float fontPixels, bool enabled)
{
    if (!m_open) return false;
    MakeCurrent();
    BeginOverlay();
    ImFont* font = ImGui::GetIO().Fonts->Fonts[1];
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(fontPixels / font->FontSize);
    ImGui::SetCursorPos(ImVec2(rect.x, rect.y));
    ImGui::BeginDisabled(!enabled);
    std::string label(text);
    // Opaque, so the label reads on the pale themes as well as the dark ones.
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.10f, 0.28f, 0.55f, 0.92f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.16f, 0.38f, 0.70f, 0.95f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.06f, 0.20f, 0.42f, 1.0f));
    bool clicked = ImGui::Button(label.c_str(), ImVec2(rect.width, rect.height));
    ImGui::PopStyleColor(3);
    ImGui::EndDisabled();
    ImGui::PopFont();
    Record("button", text, enabled);
    ImGui::End();
    return clicked && enabled;
}

void DebugGui::BeginPanel(std::string_view title, Vector2 firstPosition, float width)
{
    if (!m_open) return;
    MakeCurrent();
    ImGui::SetNextWindowPos(ImVec2(firstPosition.x, firstPosition.y), ImGuiCond_FirstUseEver);
    // Equal minimum and maximum pin the width, leaving auto-resize to set only the height.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, 10000));
    std::string name(title);
    ImGui::Begin(name.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
    ImVec2 pos = ImGui::GetWindowPos();
    // The height is recorded as 0 because the contents are not laid out yet.
    m_widgets.push_back({"panel", std::string(Visible(title)), Rect{pos.x, pos.y, width, 0}, true});
    m_inPanel = true;
}

void DebugGui::EndPanel()
{
    if (!m_open || !m_inPanel) return;
    MakeCurrent();
    // The font was pushed inside the panel's window, so it is popped before End.
    ImGui::PopFont();
    ImGui::End();
    m_inPanel = false;
}

void DebugGui::Text(std::string_view text)
{
    if (!m_open || !m_inPanel) return;
    MakeCurrent();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    Record("label", text);
}

bool DebugGui::PanelButton(std::string_view text, bool enabled)
{
    if (!m_open || !m_inPanel) return false;
    MakeCurrent();
    std::string label(text);
    ImGui::BeginDisabled(!enabled);
    bool clicked = ImGui::Button(label.c_str());
    ImGui::EndDisabled();
    Record("button", text, enabled);
    return clicked && enabled;
}

bool DebugGui::Checkbox(std::string_view text, bool& value)
{
    if (!m_open || !m_inPanel) return false;
    MakeCurrent();
    std::string label(text);
    bool changed = ImGui::Checkbox(label.c_str(), &value);
    Record("checkbox", text);
    return changed;
}

bool DebugGui::SliderInt(std::string_view text, int& value, int min, int max)
{
    if (!m_open || !m_inPanel) return false;
    MakeCurrent();
    std::string label(text);
    // Room on its line for a button after it.
    ImGui::SetNextItemWidth(ImGui::GetWindowContentRegionMax().x * 0.6f);
    bool changed = ImGui::SliderInt(label.c_str(), &value, min, max);
    Record("slider", text);
    return changed;
}

void DebugGui::SameLine()
{
    if (!m_open || !m_inPanel) return;
    MakeCurrent();
    ImGui::SameLine();
}

void DebugGui::Line(Vector2 from, Vector2 to, const Color& color, float thickness)
{
    if (!m_open) return;
    MakeCurrent();
    // The background list lies behind every ImGui window, so lines need no open panel.
    ImGui::GetBackgroundDrawList()->AddLine(ImVec2(from.x, from.y), ImVec2(to.x, to.y),
                                            ImGui::ColorConvertFloat4ToU32(ToImGui(color)), thickness);
}

ImDrawData* DebugGui::Finish()
{
    if (!m_open) return nullptr;
    MakeCurrent();
    // Closes a panel the caller left open, since Render needs each Begin matched by an End.
    if (m_inPanel) EndPanel();
    ImGui::Render();
    m_open = false;
    // The data belongs to the context and holds only until its next NewFrame. A second Finish in
    // the same frame returns null.
    return ImGui::GetDrawData();
}
} // namespace sq
