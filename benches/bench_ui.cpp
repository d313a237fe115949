// The UI's per-frame cost on a shop-sized screen: three pages of twelve items (picture, label and
// button each) in a scroll view, with a header and a footer of controls. A frame lays out every
// rectangle and routes the pointer; the character controller may also ask whether the pointer is
// over the UI once per frame. The idle case is a frame in which nothing on the screen changes: the
// widget list is kept, so the UI system only checks that each rectangle and group is as it was.

#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

using namespace sq;

namespace
{
struct ShopScreen
{
    World world;
    InputState input;
    size_t objects = 0;

    ShopScreen()
    {
        world.MakeCurrent();
        world.CreateScene("Shop");
        input.SetScreenSize(1080, 1920);
        UISystem::Of(world).SetInput(&input);
        SceneObject* root = world.CreateObject("Shop");
        SceneObject* canvas = Add(root, "Canvas", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, false);
        canvas->AddComponent<UICanvas>();
        for (int i = 0; i < 4; ++i)
            Add(canvas, "Header" + std::to_string(i), {0.25f * i, 1}, {0.25f * i, 1}, {120, -100}, {200, 120},
                true);
        SceneObject* view = Add(canvas, "Scroll", {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 1200}, false);
        view->AddComponent<UIPicture>();
        SceneObject* content = Add(view, "Content", {0, 0.5f}, {0, 0.5f}, {0, 0}, {3240, 1200}, false);
        content->GetComponent<UIRect>()->pivot = {0, 0.5f};
        auto* scroll = view->AddComponent<UIScrollView>();
        scroll->content = content->GetComponent<UIRect>();
        for (int page = 0; page < 3; ++page)
        {
            SceneObject* p = Add(content, "Page" + std::to_string(page), {page / 3.0f, 0},
                                 {(page + 1) / 3.0f, 1}, {0, 0}, {0, 0}, false);
            for (int item = 0; item < 12; ++item)
                Add(p, "Item" + std::to_string(item),
                    {0.25f * (item % 4) + 0.125f, 0.33f * (item / 4) + 0.16f},
                    {0.25f * (item % 4) + 0.125f, 0.33f * (item / 4) + 0.16f}, {0, 0}, {220, 300}, true);
        }
        for (int i = 0; i < 3; ++i)
            Add(canvas, "Footer" + std::to_string(i), {0.33f * i + 0.16f, 0}, {0.33f * i + 0.16f, 0},
                {0, 150}, {300, 160}, true);
        world.Frame(1.0f / 60.0f);
    }

    // A control is a picture with a label child, and a button.
    SceneObject* Add(SceneObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                     Vector2 pos, Vector2 size, bool control)
    {
        SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&parent->transform, false);
        auto* r = o->AddComponent<UIRect>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        ++objects;
        if (control)
        {
            o->AddComponent<UIPicture>();
            o->AddComponent<UIButton>();
            SceneObject* label = Add(o, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0}, false);
            label->AddComponent<UIText>()->text = name;
        }
        return o;
    }
};

// A frame with the finger dragging across the list.
void BM_UiFrameWhileDragging(benchmark::State& state)
{
    ShopScreen screen;
    screen.input.OnPointerDown({540, 960});
    float x = 540;
    for (auto _ : state)
    {
        screen.input.BeginFrame();
        x = x < 100 ? 1000 : x - 7;
        screen.input.OnPointerMove({x, 960});
        screen.world.Frame(1.0f / 60.0f);
    }
    state.counters["objects"] = static_cast<double>(screen.objects);
}
BENCHMARK(BM_UiFrameWhileDragging);

// The UI system's own step for a frame with the pointer up and nothing changing.
void BM_UiFrameIdle(benchmark::State& state)
{
    ShopScreen screen;
    UISystem& ui = UISystem::Of(screen.world);
    screen.input.BeginFrame();
    ui.Step(screen.world);
    long allocations = AllocationCount();
    uint64_t collects = ui.CollectCount();
    for (auto _ : state)
    {
        screen.input.BeginFrame();
        ui.Step(screen.world);
    }
    state.counters["objects"] = static_cast<double>(screen.objects);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - allocations),
                                                        benchmark::Counter::kAvgIterations);
    state.counters["collects"] = static_cast<double>(ui.CollectCount() - collects);
}
BENCHMARK(BM_UiFrameIdle);

// The same screen when every frame changes the tree (a widget shown or hidden): the list is
// collected again each time.
void BM_UiFrameTreeChanging(benchmark::State& state)
{
    ShopScreen screen;
    UISystem& ui = UISystem::Of(screen.world);
    SceneObject* header = screen.world.FindByPath("Shop/Canvas/Header0");
    bool on = true;
    for (auto _ : state)
    {
        on = !on;
        header->SetActive(on);
        screen.input.BeginFrame();
        ui.Step(screen.world);
    }
}
BENCHMARK(BM_UiFrameTreeChanging);

void BM_IsPointerOverUi(benchmark::State& state)
{
    ShopScreen screen;
    screen.input.OnPointerMove({540, 300});
    UISystem& ui = UISystem::Of(screen.world);
    for (auto _ : state)
        benchmark::DoNotOptimize(ui.IsPointerOverUI());
}
BENCHMARK(BM_IsPointerOverUi);
} // namespace

BENCHMARK_MAIN();
