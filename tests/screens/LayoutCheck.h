#pragma once
// The layout rule for any window shape, over the visible widgets: no control outside the window or
// overlapping another (one inside another is fine), no text outside the window or over another
// text. What a scroll view clips is judged by its visible part only, so the pages of a paged list
// beside the current one do not count as outside the window. A modal layer (a picture over the
// whole window, at least half opaque) puts everything drawn before it behind: only what is drawn
// from the last such layer on is judged, as that is what the player reads and taps.

#include "platform/scene/World.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace layout
{
struct Box
{
    std::string path;
    float x0, y0, x1, y1;
    bool control, text;
    bool Empty() const { return x1 - x0 < 0.5f || y1 - y0 < 0.5f; }
    bool Overlaps(const Box& o) const
    {
        return std::min(x1, o.x1) - std::max(x0, o.x0) > 0.5f &&
               std::min(y1, o.y1) - std::max(y0, o.y0) > 0.5f;
    }
    bool Contains(const Box& o) const
    {
        return o.x0 >= x0 - 0.5f && o.y0 >= y0 - 0.5f && o.x1 <= x1 + 0.5f && o.y1 <= y1 + 0.5f;
    }
};

inline bool Under(const std::string& path, const std::string& ancestor)
{
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '/';
}

inline std::vector<std::string> Problems(sq::World& world, float width, float height)
{
    nlohmann::ordered_json widgets = sq::UISystem::Describe(world);
    std::vector<Box> scrolls, boxes;
    for (const auto& w : widgets)
    {
        const auto& r = w["rect"];
        bool picture = false;
        for (const auto& k : w["kinds"])
            picture |= k == "picture";
        if (picture && w.contains("color") && w["color"][3].get<float>() >= 0.5f &&
            r[0].get<float>() <= 0.5f && r[1].get<float>() <= 0.5f &&
            r[0].get<float>() + r[2].get<float>() >= width - 0.5f &&
            r[1].get<float>() + r[3].get<float>() >= height - 0.5f)
        {
            scrolls.clear();
            boxes.clear();
        }
        Box b{w["path"],
              r[0],
              r[1],
              r[0].get<float>() + r[2].get<float>(),
              r[1].get<float>() + r[3].get<float>(),
              false,
              false};
        for (const auto& k : w["kinds"])
        {
            b.control |= k == "button" && w.value("interactable", false);
            b.text |= k == "text" && !w.value("text", std::string()).empty();
            if (k == "scroll") scrolls.push_back(b);
        }
        boxes.push_back(b);
    }
    std::vector<Box> judged;
    for (Box b : boxes)
    {
        for (const Box& s : scrolls)
            if (Under(b.path, s.path))
            {
                b.x0 = std::max(b.x0, s.x0), b.y0 = std::max(b.y0, s.y0);
                b.x1 = std::min(b.x1, s.x1), b.y1 = std::min(b.y1, s.y1);
            }
        if (!b.Empty() && (b.control || b.text)) judged.push_back(b);
    }
    std::vector<std::string> problems;
    const Box window{"", 0, 0, width, height, false, false};
    for (size_t i = 0; i < judged.size(); ++i)
    {
        const Box& a = judged[i];
        if (!window.Contains(a)) problems.push_back(a.path + " lies outside the window");
        for (size_t j = i + 1; j < judged.size(); ++j)
        {
            const Box& b = judged[j];
            if (!a.Overlaps(b)) continue;
            bool nested = Under(a.path, b.path) || Under(b.path, a.path);
            if (a.control && b.control && !nested && !a.Contains(b) && !b.Contains(a))
                problems.push_back(a.path + " overlaps " + b.path);
            if (a.text && b.text && !nested) problems.push_back(a.path + " is written over " + b.path);
        }
    }
    return problems;
}
} // namespace layout
