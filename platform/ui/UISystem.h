#pragma once
// The UI of one world: lays out the canvases, turns the frame's pointer into clicks and drags, and
// answers what is under the pointer. Headless runs and tests click controls by path or name and
// read the visible widgets with Describe.
//
// Draw order (and so hit order, top-most last): canvases by sortOrder, then the order they were
// enabled; inside a canvas, the hierarchy depth first, later siblings above earlier ones and
// children above their parent. The pointer hits a graphic with raycastTarget set, or a button
// without any graphic on its object, whose groups block raycasts. A click needs the press and the
// release on the same button; moving the pointer past DRAG_THRESHOLD_PIXELS over a scroll view
// turns the press into a drag of that view instead.
//
// The app hands over the frame's input once: UISystem::Of(world).SetInput(&input). Each frame the
// system steps as a frame hook (after Update and routines, before LateUpdate).
//
// The widget list is collected again only when the world's tree changed (World::TreeVersion) or a
// canvas came or went; other frames re-check each rectangle's layout fields and each group's values
// and redo only what changed, so a frame in which nothing changes allocates nothing.

#include "platform/math/Math.h"
#include "platform/scene/FrameHook.h"
#include "platform/scene/Ref.h"
#include "platform/trace/Trace.h"
#include "platform/ui/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sq
{
class World;
class SceneObject;
class InputState;
class UIButton;
class UICanvas;
class UIScrollView;
class UIGroup;
class UIRect;
struct UIGroupState;

class UISystem : public FrameHook
{
public:
    static constexpr float DRAG_THRESHOLD_PIXELS = 10.0f;

    // Made by World::System; use Of.
    explicit UISystem(World& world);
    // The world's UI system, created on first use.
    static UISystem& Of(World& world);

    // The frame's input (not owned); null stops pointer handling.
    void SetInput(const InputState* input);
    const InputState* Input() const { return m_input; }
    // Screen metrics in pixels: the input's screen, or the application's without input.
    Vector2 ScreenSize() const;

    // Called every frame: layout, then the pointer.
    void Step(World& world) override;
    // Brings every rectangle of the active canvases up to date with their anchors.
    void UpdateLayout();

    // The top-most object the pointer would hit at a screen point, or null.
    SceneObject* RaycastTop(Vector2 screenPixels);
    // The button a press at this point would go to, or null (a panel above it, or nothing there).
    UIButton* ButtonAt(Vector2 screenPixels);
    bool IsPointerOverUI(Vector2 screenPixels) { return RaycastTop(screenPixels) != nullptr; }
    // The current pointer over any raycast-blocking widget of an active canvas.
    bool IsPointerOverUI();
    // The scroll view the pointer is dragging, or null.
    UIScrollView* DraggedView() const { return m_dragging ? m_pressView.Get() : nullptr; }

    // Headless clicks. False, with a warning, when the control is missing, inactive or refuses the
    // click (UIButton::ClickBlocker).
    static bool ClickByPath(World& world, const std::string& path);
    // The top-most clickable button on an object of that name.
    static bool ClickByName(World& world, const std::string& name);
    // A path when `control` holds a '/', a name otherwise (script "click" actions).
    static bool Click(World& world, const std::string& control);
    // Whether a click on the control (path or name, as Click) would be taken now: it is shown,
    // interactable and not held off. Quiet: scripts and bots poll it.
    static bool Ready(World& world, const std::string& control);
    // Visible widgets in draw order: path, kinds, screen rect [x, y, w, h], group alpha and what
    // each kind shows (text, sprite and fill, interactable, scroll position).
    static OrderedJson Describe(World& world);
    // Every visible widget as the player sees it, for pictures and layout checks:
    // {"size":[w,h],"widgets":[{"path","type","rect":[x,y,w,h],"text","interactable"}]} in window
    // pixels with the origin at the top left. type is button, scroll, model, text or picture; text
    // widgets add "textRect", the box their letters cover. Widgets scrolled out of a view are left out
    // and those partly inside are cut to it.
    static OrderedJson DumpLayout(World& world);

    struct Entry
    {
        SceneObject* object;
        UIRect* rect; // null for a plain object inside the UI (a 3D preview)
        float alpha;
        bool interactable;
        bool blocksRaycasts;
        int parent = -1;         // the entry of the parent object, -1 for a canvas root
        bool hasGroup = false;   // the object carries a UIGroup of its own
        bool rootCanvas = false; // the rectangle is a root canvas: laid out from the screen
    };
    // Lays out the active canvases and lists their active objects in draw order, for a renderer;
    // valid until the tree changes.
    const std::vector<Entry>& DrawList() { return Collect(); }

    // Frames in which the widget list was collected again (tests and benchmarks watch it).
    uint64_t CollectCount() const { return m_collects; }
    bool IsPortrait() const
    {
        Vector2 s = ScreenSize();
        return s.y > s.x;
    }
    // The button the pointer holds down now (its pressed look), or null.
    UIButton* PressedButton() const { return m_dragging ? nullptr : m_pressButton.Get(); }

    // Canvases register themselves while enabled.
    void AddCanvas(UICanvas* canvas);
    void RemoveCanvas(UICanvas* canvas);

private:
    // The list, collected again when the tree changed, else brought up to date in place.
    const std::vector<Entry>& Collect();
    // Lays out and lists every active object of the active root canvases, in draw order.
    void CollectAll();
    // Re-syncs the rectangles whose inputs changed and the group states when a group changed.
    void Relayout();
    void RecomputeGroupStates();
    void CollectTree(SceneObject& object, const UIGroupState& parentState, const Rect* parentRect,
                     int parent);
    static bool IsRaycastTarget(const SceneObject& object);
    // Against the list of the last Collect.
    SceneObject* RaycastCollected(Vector2 screenPixels) const;
    void HandlePointer(const InputState& input);
    void ResetPress();

    struct GroupSeen
    {
        UIGroup* group;
        float alpha;
        bool interactable, blocksRaycasts, enabled;
        bool operator==(const GroupSeen&) const = default;
    };
    static GroupSeen SeenOf(UIGroup* g);

    World& m_world;
    uint64_t m_seenTree = ~uint64_t{0};
    bool m_canvasesChanged = true;
    bool m_portrait = false;
    uint64_t m_collects = 0;
    std::vector<GroupSeen> m_groups;
    std::vector<UIGroupState> m_baseStates; // per root canvas entry: the groups above the canvas
    const InputState* m_input = nullptr;
    std::vector<Ref<UICanvas>> m_canvases;
    std::vector<Entry> m_entries;
    std::vector<UICanvas*> m_sorted;
    std::vector<int> m_sortSeen;
    bool m_pressActive = false;
    Vector2 m_pressPixels{0.0f, 0.0f};
    Ref<UIButton> m_pressButton;
    Ref<UIScrollView> m_pressView;
    bool m_dragging = false;
};
} // namespace sq
