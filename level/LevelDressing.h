#pragma once
// Dresses a level file written by a tool: the look of its theme first, and floor, backdrop and
// roadside pieces along every road, so that the scenery streams on and off with the sections.

#include "level/EnvironmentTheme.h"

#include <nlohmann/json.hpp>
#include <vector>

// `roadSpans[i]` is how far the i-th road node among the level's children reaches forward in its
// own space (its last control point's z will do). Children already dressed are left alone.
void DressLevelJson(nlohmann::json& level, EnvironmentTheme theme, const std::vector<float>& roadSpans);
// The forward reach of a list of control points.
float RoadSpan(const std::vector<std::vector<float>>& points);
