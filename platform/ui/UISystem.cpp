/*
 * Keeps a flat list of the objects on the active canvases, parents before children, and answers
 * layout, hit tests, pointer handling and dumps from it. Collect rebuilds the list when the tree
 * or the set of canvases changed and otherwise updates it in place, so it must run before
 * m_entries is read. Step collects once and then calls HandlePointer, which carries a press from
 * frame to frame in the m_press fields. Headless clicks bypass the pointer and ask the button's
 * ClickBlocker instead.
 */
#include "platform/ui/UISystem.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGraphic.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIModel.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "platform/ui/UITextLayout.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace sq
{
UISystem::UISystem(World& world) : m_world(world) {}

UISystem& UISystem::Of(World& world)
{
    return world.System<UISystem>();
}

void UISystem::SetInput(const InputState* input)
{
    // A press belongs to the input it began on, so a swap drops it and ends a running drag.
    // Handing over the same input again leaves the press alone.
    if (input != m_input) ResetPress();
    m_input = input;
}

Vector2 UISystem::ScreenSize() const
{
    if (m_input)
        return {static_cast<float>(m_input->ScreenWidth()), static_cast<float>(m_input->ScreenHeight())};
    return {static_cast<float>(Application::ScreenWidth()), static_cast<float>(Application::ScreenHeight())};
}

void UISystem::AddCanvas(UICanvas* canvas)
{
    // Adding a canvas that is already listed leaves m_canvasesChanged alone, so it forces no new
    // collection.
    for (auto& c : m_canvases)
        if (c.Get() == canvas) return;
    m_canvases.emplace_back(canvas);
    m_canvasesChanged = true;
}

void UISystem::RemoveCanvas(UICanvas* canvas)
{
    // Null references are swept out along the way, so dead canvases don't pile up in the list.
    m_canvases.erase(std::remove_if(m_canvases.begin(), m_canvases.end(),
                                    [canvas](const Ref<UICanvas>& c) { return !c || c.Get() == canvas; }),
                     m_canvases.end());
    m_canvasesChanged = true;
}

// ---------------------------------------------------------------- layout and draw order

void UISystem::CollectTree(SceneObject& object, const UIGroupState& parentState, const Rect* parentRect,
                           int parent)
{
    if (!object.ActiveInHierarchy() || object.Destroyed()) return;
    UIGroupState state = UIGroup::Apply(object, parentState);
    // Stays null when the object has no rectangle; its children then get no parent rectangle at
    // all, not the one of their grandparent.
    const Rect* ownRect = nullptr;
    UIRect* rect = parent < 0 ? object.GetComponent<UICanvas>() : object.GetComponent<UIRect>();
    if (rect)
    {
        if (parent < 0)
            static_cast<UICanvas*>(rect)->SyncRoot(ScreenSize());
        else
            rect->Refresh(parentRect);
        ownRect = &rect->LaidOutRect();
    }
    bool hasGroup = false;
    // Disabled groups are noted as well: SeenOf records the enabled flag, so Relayout notices when
    // one is switched on.
    for (const auto& c : object.Components())
        if (auto* g = dynamic_cast<UIGroup*>(c.get()))
        {
            hasGroup = true;
            m_groups.push_back(SeenOf(g));
        }
    // Children store this index as their parent; an index stays right when the vector grows, where
    // a pointer to the entry would not. Since an entry is pushed before its children, Relayout and
    // RecomputeGroupStates can finish in one forward pass.
    int self = static_cast<int>(m_entries.size());
    m_entries.push_back(
        {&object, rect, state.alpha, state.interactable, state.blocksRaycasts, parent, hasGroup, parent < 0});
    const auto& children = object.transform.Children();
    for (size_t i = 0; i < children.size(); ++i)
        CollectTree(*children[i]->Owner(), state, ownRect, self);
}

UISystem::GroupSeen UISystem::SeenOf(UIGroup* g)
{
    return {g, g->alpha, g->interactable, g->blocksRaycasts, g->IsActiveAndEnabled()};
}

const std::vector<UISystem::Entry>& UISystem::Collect()
{
    // m_canvasesChanged starts out true, so the first call collects whatever the tree version is.
    if (m_canvasesChanged || m_world.TreeVersion() != m_seenTree)
        CollectAll();
    else
        Relayout();
    return m_entries;
}

void UISystem::Relayout()
{
    Vector2 screen = ScreenSize();
    if ((screen.y > screen.x) != m_portrait)
    {
        // Rectangles with portrait fields swap them in: lay everything out afresh.
        CollectAll();
        return;
    }
    // m_sortSeen runs parallel to m_sorted. If orders 0 and 5 were seen and the first canvas is
    // now set to 7, index 0 differs and everything is collected again.
    for (size_t i = 0; i < m_sorted.size(); ++i)
        if (m_sorted[i]->sortOrder != m_sortSeen[i])
        {
            CollectAll(); // the draw and hit order of the canvases changed
            return;
        }
    for (Entry& e : m_entries)
    {
        if (!e.rect) continue;
        if (e.rootCanvas)
        {
            static_cast<UICanvas*>(e.rect)->SyncRoot(screen);
            continue;
        }
        // The parent comes earlier in this loop and is already refreshed, so a resized panel
        // passes its new rectangle to its children within the same frame.
        const Entry* p = e.parent >= 0 ? &m_entries[static_cast<size_t>(e.parent)] : nullptr;
        e.rect->Refresh(p && p->rect ? &p->rect->LaidOutRect() : nullptr,
                        e.object->transform.LocalPosition());
    }
    bool groupsChanged = false;
    // The loop doesn't stop at the first change: a snapshot left old would differ again next frame
    // and cause a needless recomputation.
    for (GroupSeen& g : m_groups)
    {
        GroupSeen now = SeenOf(g.group);
        if (!(now == g))
        {
            g = now;
            groupsChanged = true;
        }
    }
    if (groupsChanged) RecomputeGroupStates();
}

void UISystem::RecomputeGroupStates()
{
    // Counts the root entries met so far, pairing each with the state CollectAll pushed for it.
    // Other entries read the state of their parent's entry, which this pass has already renewed.
    size_t root = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        Entry& e = m_entries[i];
        UIGroupState parent;
        if (e.parent >= 0)
        {
            const Entry& p = m_entries[static_cast<size_t>(e.parent)];
            parent = {p.alpha, p.interactable, p.blocksRaycasts};
        }
        else if (root < m_baseStates.size())
            parent = m_baseStates[root++];
        UIGroupState state = e.hasGroup ? UIGroup::Apply(*e.object, parent) : parent;
        e.alpha = state.alpha;
        e.interactable = state.interactable;
        e.blocksRaycasts = state.blocksRaycasts;
    }
}

void UISystem::CollectAll()
{
    ++m_collects;
    // Recorded before the walk, so a tree change made during it leads to another collection on the
    // next call.
    m_seenTree = m_world.TreeVersion();
    m_canvasesChanged = false;
    Vector2 screen = ScreenSize();
    m_portrait = screen.y > screen.x;
    m_entries.clear();
    m_groups.clear();
    m_baseStates.clear();
    m_sorted.clear();
    // A canvas that is not a root is left out, because the walk of its root's children reaches
    // that object already and would list it twice.
    for (auto& c : m_canvases)
        if (UICanvas* canvas = c.Get())
            if (canvas->IsActiveAndEnabled() && !canvas->Object()->Destroyed() && canvas->IsRootCanvas())
                m_sorted.push_back(canvas);
    // Insertion sort: stable like std::stable_sort, but it needs no buffer, so a frame allocates
    // nothing; there are only ever a few canvases.
    for (size_t i = 1; i < m_sorted.size(); ++i)
        for (size_t j = i; j > 0 && m_sorted[j]->sortOrder < m_sorted[j - 1]->sortOrder; --j)
            std::swap(m_sorted[j], m_sorted[j - 1]);
    m_sortSeen.clear();
    for (UICanvas* canvas : m_sorted)
        m_sortSeen.push_back(canvas->sortOrder);
    for (UICanvas* canvas : m_sorted)
    {
        SceneObject& root = *canvas->Object();
        Transform* parent = root.transform.Parent();
        // Groups above the canvas have no entry of their own, so their combined state is kept here
        // as the starting point for the root and for RecomputeGroupStates.
        m_baseStates.push_back(parent ? UIGroup::StateOf(*parent->Owner()) : UIGroupState{});
        // The reference to the base state holds during the walk because CollectTree adds to
        // m_entries and m_groups but not to m_baseStates. The -1 marks the object as a root.
        CollectTree(root, m_baseStates.back(), nullptr, -1);
    }
}

void UISystem::UpdateLayout()
{
    Collect();
}

// ---------------------------------------------------------------- hits

bool UISystem::IsRaycastTarget(const SceneObject& object)
{
    bool hasGraphic = false;
    for (const auto& c : object.Components())
        if (auto* g = dynamic_cast<const UIGraphic*>(c.get()))
        {
            hasGraphic = true;
            if (g->raycastTarget && g->IsActiveAndEnabled()) return true;
        }
    // Graphics take precedence over the bare button: a button beside a picture with raycastTarget
    // off is not hit itself, though a hit on a child graphic still reaches it through
    // HandlerAbove.
    if (hasGraphic) return false;
    // A bare button is an invisible hit area of its own size.
    UIButton* button = object.GetComponent<UIButton>();
    return button && button->Enabled();
}

SceneObject* UISystem::RaycastCollected(Vector2 screenPixels) const
{
    // Runs backwards through the draw order, so the object drawn last wins. One whose groups don't
    // block raycasts is passed over and the pointer reaches what lies beneath it.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        // The cheap geometric test first: most targets are nowhere near the pointer.
        if (it->blocksRaycasts && it->rect && it->rect->LaidOutContains(screenPixels) &&
            IsRaycastTarget(*it->object))
            return it->object;
    }
    return nullptr;
}

SceneObject* UISystem::RaycastTop(Vector2 screenPixels)
{
    // Outside callers may come at any moment, so the list is brought up to date first.
    // HandlePointer calls RaycastCollected directly because Step has just collected.
    Collect();
    return RaycastCollected(screenPixels);
}

namespace
{
// The nearest enabled component of type T at or above the object.
template <class T> T* HandlerAbove(SceneObject* object)
{
    // A hit on a label inside a button climbs to that button. A disabled handler doesn't end the
    // search; the next enabled one further up is taken.
    for (Transform* t = object ? &object->transform : nullptr; t; t = t->Parent())
        for (const auto& c : t->Owner()->Components())
            if (T* handler = dynamic_cast<T*>(c.get()); handler && handler->IsActiveAndEnabled())
                return handler;
    return nullptr;
}
} // namespace

UIButton* UISystem::ButtonAt(Vector2 screenPixels)
{
    return HandlerAbove<UIButton>(RaycastTop(screenPixels));
}

bool UISystem::IsPointerOverUI()
{
    return m_input && IsPointerOverUI(m_input->PointerPixels());
}

// ---------------------------------------------------------------- pointer

void UISystem::ResetPress()
{
    // The drag must be ended before m_pressView is cleared, or the view would not be told that the
    // pointer let go.
    if (m_dragging)
        if (UIScrollView* view = m_pressView.Get()) view->EndDrag();
    m_pressActive = false;
    m_dragging = false;
    m_pressButton.Reset();
    m_pressView.Reset();
}

void UISystem::HandlePointer(const InputState& input)
{
    Vector2 p = input.PointerPixels();
    if (input.PointerPressed())
    {
        ResetPress();
        SceneObject* hit = RaycastCollected(p);
        m_pressActive = true;
        m_pressPixels = p;
        // Whether this becomes a tap or a drag is still open, so both possible receivers are
        // remembered; either can be null.
        m_pressButton.Reset(HandlerAbove<UIButton>(hit));
        m_pressView.Reset(HandlerAbove<UIScrollView>(hit));
    }
    if (!m_pressActive) return;
    // The distance is measured from the press point, so slow movement adds up: from (100, 100) to
    // (106, 108) is exactly 10 pixels and starts a drag. Without a scroll view above the hit, no
    // drag begins and the button keeps its press however far the pointer strays.
    if (!m_dragging && m_pressView && glm::length(p - m_pressPixels) >= DRAG_THRESHOLD_PIXELS)
    {
        // A drag is not a tap: the button under the finger no longer gets the click.
        m_dragging = true;
        m_pressButton.Reset();
        // Begins at the press point while Drag below gets the present one, so the view also
        // receives the movement spent on reaching the threshold.
        m_pressView->BeginDrag(m_pressPixels);
    }
    if (m_dragging)
    {
        if (UIScrollView* view = m_pressView.Get(); view && view->IsActiveAndEnabled())
            view->Drag(p);
        else
            m_dragging = false;
    }
    if (input.PointerReleased())
    {
        // Read out before ResetPress clears the reference. The reset in turn comes before Click,
        // so code run by the click finds no press in progress.
        UIButton* pressed = m_dragging ? nullptr : m_pressButton.Get();
        ResetPress();
        // A second hit test decides: letting go elsewhere cancels the click, while sliding off and
        // back on before the release still counts. Click comes last because its effects may
        // outdate the collected list.
        if (pressed && HandlerAbove<UIButton>(RaycastCollected(p)) == pressed) pressed->Click();
    }
    else if (!input.PointerHeld())
        ResetPress(); // the release was lost (input swapped); never click on a stale press
}

void UISystem::Step(World& world)
{
    // Comes first so that the pointer is tested against this frame's rectangles; layout also goes
    // on when there is no input.
    Collect();
    if (m_input) HandlePointer(*m_input);
}

// ---------------------------------------------------------------- headless access

namespace
{
void WarnRefused(const std::string& control, const char* reason)
{
    Log::Warning("UI click on '" + control + "' ignored: " + reason);
}
} // namespace

bool UISystem::ClickByPath(World& world, const std::string& path)
{
    SceneObject* object = world.FindByPath(path);
    // The second lookup is wider, so a control the first one misses can still be refused with the
    // button's own reason instead of being reported as missing.
    if (!object) object = world.FindByPath(path, true);
    if (!object)
    {
        Log::Warning("UI click: no control at '" + path + "'");
        return false;
    }
    UIButton* button = object->GetComponent<UIButton>();
    if (!button)
    {
        Log::Warning("UI click: '" + path + "' is not a button");
        return false;
    }
    if (const char* reason = button->ClickBlocker())
    {
        WarnRefused(path, reason);
        return false;
    }
    return button->Click();
}

bool UISystem::ClickByName(World& world, const std::string& name)
{
    std::vector<UIButton*> candidates;
    for (UIButton* b : world.FindObjectsOfType<UIButton>(true))
        if (b->Name() == name && !b->Object()->Destroyed()) candidates.push_back(b);
    if (candidates.empty())
    {
        Log::Warning("UI click: no control named '" + name + "'");
        return false;
    }
    UISystem& ui = Of(world);
    // Maps each listed object to its place in the draw order. A candidate without a place is not
    // on an active canvas and can't be chosen.
    std::unordered_map<const SceneObject*, size_t> order;
    const std::vector<Entry>& entries = ui.Collect();
    for (size_t i = 0; i < entries.size(); ++i)
        order[entries[i].object] = i;
    UIButton* best = nullptr;
    size_t bestOrder = 0;
    for (UIButton* b : candidates)
    {
        auto it = order.find(b->Object());
        if (it == order.end() || b->ClickBlocker()) continue;
        // Of several clickable buttons with this name the one drawn last wins: places 12 and 30
        // give the button at 30.
        if (!best || it->second > bestOrder)
        {
            best = b;
            bestOrder = it->second;
        }
    }
    if (!best)
    {
        // The first candidate speaks for them all. If it has no blocker, it was passed over
        // because it is not in the list, which is the fallback reason.
        const char* reason = candidates.front()->ClickBlocker();
        WarnRefused(name, reason ? reason : "not on an active canvas");
        return false;
    }
    return best->Click();
}

bool UISystem::Click(World& world, const std::string& control)
{
    return control.find('/') != std::string::npos ? ClickByPath(world, control) : ClickByName(world, control);
}

bool UISystem::Ready(World& world, const std::string& control)
{
    if (control.find('/') != std::string::npos)
    {
        SceneObject* object = world.FindByPath(control);
        UIButton* button = object ? object->GetComponent<UIButton>() : nullptr;
        return button && !button->ClickBlocker();
    }
    // One clickable button is enough, however many blocked ones share its name.
    for (UIButton* b : world.FindObjectsOfType<UIButton>(false))
        if (b->Name() == control && !b->Object()->Destroyed() && !b->ClickBlocker()) return true;
    return false;
}

namespace
{
double Round2(float v)
{
    // Rounding in double keeps the written decimals short: 0.35f is slightly below 0.35, times 100
    // rounds to 35, and the result is 0.35.
    return std::round(static_cast<double>(v) * 100.0) / 100.0;
}

OrderedJson ColorJson(const Color& c)
{
    return OrderedJson::array({Round2(c.r), Round2(c.g), Round2(c.b), Round2(c.a)});
}
} // namespace

OrderedJson UISystem::DumpLayout(World& world)
{
    UISystem& ui = Of(world);
    Vector2 screen = ui.ScreenSize();
    OrderedJson widgets = OrderedJson::array();
    std::vector<Entry> entries = ui.Collect();
    // Shared by all labels in the loop; LayoutText clears the lines and sets size and ink anew
    // each time.
    UITextBlock block;
    // Window pixels, origin top-left, rounded to hundredths so dumps compare across runs.
    auto windowRect = [&](const Rect& r)
    {
        // Layout measures y upwards and the window downwards, so the top edge is turned over: on a
        // screen 600 high, y 100 with height 50 becomes 600 - 100 - 50 = 450.
        return OrderedJson::array(
            {Round2(r.x), Round2(screen.y - r.y - r.height), Round2(r.width), Round2(r.height)});
    };
    auto intersect = [](const Rect& a, const Rect& b)
    {
        // Spans 0 to 100 and 80 to 200 leave 80 to 100, a width of 20. Without an overlap the size
        // is clamped to zero, never negative, for the HasArea test below.
        float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
        return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    };
    for (const Entry& e : entries)
    {
        if (e.alpha <= 0.0f || !e.rect) continue;
        SceneObject& o = *e.object;
        auto* text = o.GetComponent<UIText>();
        auto* picture = o.GetComponent<UIPicture>();
        auto* button = o.GetComponent<UIButton>();
        auto* scroll = o.GetComponent<UIScrollView>();
        auto* model = o.GetComponent<UIModel>();
        if (model && !model->IsActiveAndEnabled()) model = nullptr;
        if (text && (!text->IsActiveAndEnabled() || text->text.empty() || text->color.a <= 0.0f))
            text = nullptr;
        if (picture && (!picture->IsActiveAndEnabled() || (picture->color.a <= 0.0f && !button)))
            picture = nullptr;
        if (button && !button->IsActiveAndEnabled()) button = nullptr;
        if (scroll && !scroll->IsActiveAndEnabled()) scroll = nullptr;
        // An object gives one widget, named after the first kind that applies in this order, so a
        // button with a picture is a button. Its text is reported whatever the type.
        const char* type = button    ? "button"
                           : scroll  ? "scroll"
                           : model   ? "model"
                           : text    ? "text"
                           : picture ? "picture"
                                     : nullptr;
        if (!type) continue;
        // What a scroll view above shows of it.
        Rect r = e.rect->ScreenRect();
        // Each active scroll view above cuts the rectangle further, so nested views leave their
        // common part. A view without a viewport cuts with its own rectangle, and a viewport is
        // not cut against itself.
        for (Transform* t = o.transform.Parent(); t; t = t->Parent())
            if (UIScrollView* view = t->Owner()->GetComponent<UIScrollView>();
                view && view->IsActiveAndEnabled())
            {
                UIRect* viewport = view->viewport ? view->viewport.Get() : t->Owner()->GetComponent<UIRect>();
                if (viewport && viewport->Object() != &o) r = intersect(r, viewport->ScreenRect());
            }
        if (!r.HasArea()) continue;
        std::string shown = text ? text->text : std::string();
        // A button with no text of its own takes the words of a label beneath it; that label still
        // gets its own widget when visible.
        if (button && shown.empty())
            if (UIText* label = o.GetComponentInChildren<UIText>()) shown = label->text;
        OrderedJson w{{"path", o.Path()},
                      {"type", type},
                      {"rect", windowRect(r)},
                      {"text", shown},
                      {"interactable", button ? button->ClickBlocker() == nullptr : false}};
        if (text)
        {
            LayoutText(*text, UIFont(world, text->font), e.rect->LaidOutRect(), block);
            // The ink box through the object's transform, as its corners land on the screen.
            const Matrix4x4& m = o.transform.LocalToWorld();
            Vector3 a = TransformPoint(m, {block.ink.x, block.ink.y, 0.0f});
            Vector3 b =
                TransformPoint(m, {block.ink.x + block.ink.width, block.ink.y + block.ink.height, 0.0f});
            // A negative scale swaps the two corners, so the minimum and the absolute difference
            // restore a positive size. Unlike rect, textRect is not cut to the scroll views.
            Rect ink{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
            w["textRect"] = windowRect(ink);
            w["fontSize"] = Round2(block.size);
        }
        widgets.push_back(std::move(w));
    }
    return OrderedJson{{"size", OrderedJson::array({static_cast<int>(screen.x), static_cast<int>(screen.y)})},
                       {"widgets", std::move(widgets)}};
}

OrderedJson UISystem::Describe(World& world)
{
    OrderedJson out = OrderedJson::array();
    UISystem& ui = Of(world);
    // Copy: rectangles below sync again, which must not disturb the list being walked.
    std::vector<Entry> entries = ui.Collect();
    for (const Entry& e : entries)
    {
        // Just the groups' alpha hides a widget here; empty or transparent text is still
        // described, unlike in DumpLayout.
        if (e.alpha <= 0.0f) continue;
        SceneObject& o = *e.object;
        auto* text = o.GetComponent<UIText>();
        auto* picture = o.GetComponent<UIPicture>();
        auto* button = o.GetComponent<UIButton>();
        auto* scroll = o.GetComponent<UIScrollView>();
        if (text && !text->Enabled()) text = nullptr;
        if (picture && !picture->Enabled()) picture = nullptr;
        if (button && !button->Enabled()) button = nullptr;
        if (scroll && !scroll->Enabled()) scroll = nullptr;
        if (!text && !picture && !button && !scroll) continue;
        OrderedJson kinds = OrderedJson::array();
        if (picture) kinds.push_back("picture");
        if (text) kinds.push_back("text");
        if (button) kinds.push_back("button");
        if (scroll) kinds.push_back("scroll");
        if (!e.rect) continue;
        // Stays in layout coordinates, without DumpLayout's turned y axis or its cut to the scroll
        // views.
        Rect r = e.rect->ScreenRect();
        OrderedJson w{
            {"path", o.Path()},
            {"kinds", kinds},
            {"rect", OrderedJson::array({Round2(r.x), Round2(r.y), Round2(r.width), Round2(r.height)})},
            {"alpha", Round2(e.alpha)}};
        if (text)
        {
            w["text"] = text->text;
            w["fontSize"] = text->fontSize;
            w["color"] = ColorJson(text->color);
        }
        if (picture)
        {
            w["sprite"] = picture->sprite;
            w["fill"] = Round2(picture->FillAmount());
            // There is one color key, so on an object with both kinds the text's colour is the one
            // reported.
            if (!text) w["color"] = ColorJson(picture->color);
        }
        if (button) w["interactable"] = button->ClickBlocker() == nullptr;
        if (scroll)
        {
            Vector2 n = scroll->NormalizedPosition();
            w["scroll"] = OrderedJson::array({Round2(n.x), Round2(n.y)});
        }
        out.push_back(std::move(w));
    }
    return out;
}
} // namespace sq
