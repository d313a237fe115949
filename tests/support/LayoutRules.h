#pragma once
// The layout rule every screen keeps, at 1280x720, 720x1280 and any other window shape: no
// interactable control outside the window or overlapping another control (one inside another is
// fine: a label button on a card), no text outside the window or written over another text. It
// reads the layout dump of UISystem::DumpLayout (the same as `shot --ui-json`), so a test can check
// a live world or a file written by the shot command.

#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sq::test
{
struct LayoutBox
{
    float x, y, w, h;

    bool Inside(const LayoutBox& o, float slack) const
    {
        return x >= o.x - slack && y >= o.y - slack && x + w <= o.x + o.w + slack &&
               y + h <= o.y + o.h + slack;
    }
    // Overlap deeper than `slack` pixels in both directions: touching edges and anti-aliased
    // borders do not count.
    bool Overlaps(const LayoutBox& o, float slack) const
    {
        float dx = std::min(x + w, o.x + o.w) - std::max(x, o.x);
        float dy = std::min(y + h, o.y + o.h) - std::max(y, o.y);
        return dx > slack && dy > slack;
    }
};

// One line per broken rule, naming the widgets; empty when the layout keeps the rule.
inline std::vector<std::string> LayoutProblems(const OrderedJson& dump, float slack = 1.0f)
{
    std::vector<std::string> problems;
    const LayoutBox window{0.0f, 0.0f, dump.at("size").at(0).get<float>(),
                           dump.at("size").at(1).get<float>()};
    auto box = [](const OrderedJson& r) {
        return LayoutBox{r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(),
                         r.at(3).get<float>()};
    };
    struct Item
    {
        std::string path;
        LayoutBox box;
    };
    std::vector<Item> controls, texts;
    for (const auto& w : dump.at("widgets"))
    {
        std::string path = w.at("path").get<std::string>();
        if (w.value("interactable", false)) controls.push_back({path, box(w.at("rect"))});
        if (w.contains("textRect") && !w.value("text", std::string()).empty())
            texts.push_back({path, box(w.at("textRect"))});
    }
    auto describe = [](const LayoutBox& b)
    {
        auto n = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
        return "[" + n(b.x) + ", " + n(b.y) + ", " + n(b.w) + ", " + n(b.h) + "]";
    };
    for (const Item& c : controls)
        if (!c.box.Inside(window, slack))
            problems.push_back("control " + c.path + " " + describe(c.box) + " is outside the window");
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
        {
            const Item &a = controls[i], &b = controls[j];
            if (a.box.Overlaps(b.box, slack) && !a.box.Inside(b.box, slack) && !b.box.Inside(a.box, slack))
                problems.push_back("control " + a.path + " " + describe(a.box) + " overlaps control " +
                                   b.path + " " + describe(b.box));
        }
    for (const Item& t : texts)
        if (!t.box.Inside(window, slack))
            problems.push_back("text " + t.path + " " + describe(t.box) + " is outside the window");
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i].box.Overlaps(texts[j].box, slack))
                problems.push_back("text " + texts[i].path + " " + describe(texts[i].box) +
                                   " is written over text " + texts[j].path + " " + describe(texts[j].box));
    return problems;
}

// The same for the widgets of a live world, as they are now.
inline std::vector<std::string> LayoutProblems(World& world, float slack = 1.0f)
{
    return LayoutProblems(UISystem::DumpLayout(world), slack);
}

// For gtest messages: one problem a line.
inline std::string JoinProblems(const std::vector<std::string>& problems)
{
    std::string out;
    for (const std::string& p : problems)
        out += p + "\n";
    return out;
}
} // namespace sq::test
