/*
 * Fills a level's JSON tree with scenery in place: a road child without any gets rows of pieces
 * spaced along its span, and the list gets a themed look if it has none. Roads are matched to
 * spans by counting, so both must be in the same order.
 */
#include "level/LevelDressing.h"

#include <algorithm>
#include <string>

namespace
{
// A floor piece covers 140 units from 30 behind its origin; a backdrop 60 and a roadside row 30.
constexpr float FLOOR_STEP = 120.0f;
constexpr float BACKDROP_STEP = 70.0f;
constexpr float ROADSIDE_STEP = 90.0f;

bool IsRoadNode(const nlohmann::json& node)
{
    const std::string t = node.value("template", "");
    return t == "Sections/Road" || t.rfind("Roads/", 0) == 0;
}

// Only direct children are looked at, and a single environment piece is enough to leave the whole
// road as it is.
bool HasScenery(const nlohmann::json& node)
{
    if (!node.contains("children")) return false;
    for (const auto& c : node["children"])
        if (c.value("template", "").rfind("Environment/", 0) == 0) return true;
    return false;
}
} // namespace

float RoadSpan(const std::vector<std::vector<float>>& points)
{
    float span = 0.0f;
    for (const auto& p : points)
        if (p.size() == 3) span = std::max(span, p[2]);
    return span;
}

void DressLevelJson(nlohmann::json& level, EnvironmentTheme theme, const std::vector<float>& roadSpans)
{
    nlohmann::json& children = level["children"];
    if (!children.is_array()) children = nlohmann::json::array();
    bool hasLook = std::any_of(children.begin(), children.end(),
                               [](const nlohmann::json& c) { return c.value("name", "") == "Look"; });
    size_t road = 0;
    for (auto& node : children)
    {
        if (!IsRoadNode(node)) continue;
        float span = road < roadSpans.size() ? roadSpans[road] : 60.0f;
        // Counted before the scenery test, so a road already dressed still uses up its span.
        ++road;
        if (HasScenery(node)) continue;
        nlohmann::json scenery = nlohmann::json::array();
        for (float z = 0.0f; z < span; z += FLOOR_STEP)
            scenery.push_back({{"template", "Environment/Floor"}, {"position", {0, 0, z}}});
        for (float z = 0.0f; z < span; z += BACKDROP_STEP)
            scenery.push_back({{"template", "Environment/Backdrop"}, {"position", {0, 0, z}}});
        // A span of 200 gets rows at 4 and 94, after floors at 0 and 120 and backdrops at 0, 70
        // and 140; a span of 24 or less gets no row.
        for (float z = 4.0f; z < span - 20.0f; z += ROADSIDE_STEP)
            scenery.push_back({{"template", "Environment/Roadside"}, {"position", {0, 0, z}}});
        nlohmann::json& own = node["children"];
        if (!own.is_array()) own = nlohmann::json::array();
        own.insert(own.begin(), scenery.begin(), scenery.end());
    }
    // Inserted only after the loop, since growing the array there would invalidate its iterators
    // and references.
    if (!hasLook)
    {
        nlohmann::json look = nlohmann::json::object();
        look["template"] = std::string("Environment/Looks/") + EnvironmentThemeName(theme);
        look["name"] = "Look";
        children.insert(children.begin(), look);
    }
}
