// levelmaker: writes the level catalogue, assets/Levels/Level1.json .. Level60.json.
//
//   levelmaker [--assets DIR] [--out DIR] [--only K [--seed S]]
//
// The first twelve levels are laid out by hand: each brings in one new kind of element where it
// is easy to read (a straight stretch with nothing else around). From level 13 on every road is
// filled by the generator, seeded by the level and section alone, and how hard each level is comes
// from a written ramp (Ramp below): the pools the generator draws from, its difficulty, the speed,
// the length and the curviness of the roads all follow it. Keys, flights and bonus finishes follow
// a schedule. Neighbouring levels draw from the two halves of each pool in turn, and a rotation of
// showcase patterns brings every kind back in every ten levels; the tool refuses to write a
// catalogue that breaks either rule.

#include "level/Element.h"
#include "level/ElementAnalysis.h"
#include "level/EnvironmentTheme.h"
#include "level/Level.h"
#include "level/LevelDressing.h"
#include "platform/core/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
constexpr int LEVELS = 60;
constexpr int HAND_MADE = 12;

struct Placement
{
    std::string pattern; // below Patterns/
    float position;
    float lane = 0.0f;
};

struct Section
{
    std::string shape; // below Roads/, or "Flight"
    std::vector<Placement> hand;
    bool generate = false;
    float speed = 10.0f;
    float flightLength = 30.0f;
};

struct Design
{
    EnvironmentTheme theme = EnvironmentTheme::PurpleCity;
    std::vector<Section> sections;
    bool bonus = false;
    // Generator settings for the generated sections: the difficulty, which half of each pool the
    // level draws from, and how many of that half's strength rows.
    float difficulty = 0.0f;
    int hand = 0;
    int colours = 1;
    float spacing = 6.0f; // the gap between drawn patterns
};

// The ramp of the generated levels, 0 (gentle) to 1 (the hardest). It climbs steadily from the
// first generated level to the last; on top of that every chapter of five levels, as the level bar
// groups them, opens with a breather, climbs through three levels and ends with a small boss. The
// level after one that brings a pattern into the draw for the first time is a breather as well.
constexpr int FIRST_GENERATED = HAND_MADE + 1;
constexpr float CHAPTER_SHAPE[5] = {-0.10f, -0.03f, 0.0f, 0.03f, 0.10f};
constexpr float BREATHER = -0.10f;
// Where the steady climb ends; the last bosses stand a little above it.
constexpr float CLIMB_TOP = 0.8f;

// The two halves of each pool that neighbouring levels take in turn, each easiest first. Left out
// of the draw: the paired gates (two shrinking gates side by side leave no way past, a toss-up no
// player can play round), the spinner that carries a key (keys follow their own schedule), and the
// strength rows whose least strength is 0 (they cost size and, asking for no strength, bring no
// growth with them, so a few in a row drain a blob that plays them perfectly).
struct Hand
{
    std::vector<std::string> babies, colours, blocks, obstacles, singles;
};
const Hand HANDS[2] = {
    {{"Baby1", "Baby3", "Baby5"},
     {"Color3", "Color5"},
     {"Block1", "Block3", "Block5", "Block7"},
     {"Obstacle1", "Obstacle3", "Obstacle6"},
     {"Gem", "Gate", "Kicker"}},
    {{"Baby2", "Baby4", "Baby6"},
     {"Color4", "Color6"},
     {"Block2", "Block4", "Block6", "Block8"},
     {"Obstacle2", "Obstacle4", "Obstacle8"},
     {"BlobPickup", "Springs", "SpeedUp"}},
};

// Patterns of the kinds the draw meets least often, one placed by hand on each generated level in
// turn, so that every kind comes back within every ten levels whatever the draws.
// The breaking wall comes last: the two hand-made levels before the first generated one show it.
const std::vector<std::string> SHOWCASE = {
    "Single/Gate",        "Single/Springs", "Obstacle/Obstacle3", "Block/Block6", "Single/Kicker",
    "Obstacle/Obstacle6", "Block/Block4",   "Single/SpeedUp",     "Block/Block8",
};

// How many of its half's strength rows a level draws from: more, and costlier, as the ramp climbs.
int ColoursInHand(float ramp)
{
    return ramp < 0.3f ? 1 : 2;
}

// The steady part of the ramp: from 0 at the first generated level to CLIMB_TOP at the last.
float Climb(int k)
{
    return CLIMB_TOP * static_cast<float>(k - FIRST_GENERATED) / static_cast<float>(LEVELS - FIRST_GENERATED);
}

float RawRamp(int k)
{
    return std::clamp(Climb(k) + CHAPTER_SHAPE[(k - 1) % 5], 0.0f, 1.0f);
}

// The first level whose colour hand holds more rows than any earlier level of the same hand.
bool BringsNewPattern(int k)
{
    if (k < FIRST_GENERATED) return false;
    const int mine = ColoursInHand(RawRamp(k));
    for (int j = FIRST_GENERATED + (k - FIRST_GENERATED) % 2; j < k; j += 2)
        if (ColoursInHand(RawRamp(j)) >= mine) return false;
    return k > FIRST_GENERATED + 1;
}

float Ramp(int k)
{
    if (k < FIRST_GENERATED) return 0.0f;
    const bool boss = k % 5 == 0;
    if (!boss && BringsNewPattern(k - 1)) return std::clamp(Climb(k) + BREATHER, 0.0f, 1.0f);
    return RawRamp(k);
}

Section Road(const std::string& shape, std::vector<Placement> hand, float speed = 10.0f)
{
    Section s;
    s.shape = shape;
    s.hand = std::move(hand);
    s.speed = speed;
    return s;
}

Section Generated(const std::string& shape, float speed)
{
    Section s;
    s.shape = shape;
    s.generate = true;
    s.speed = speed;
    return s;
}

Section Flight(float length, std::vector<Placement> hand = {})
{
    Section s;
    s.shape = "Flight";
    s.flightLength = length;
    s.hand = std::move(hand);
    return s;
}

EnvironmentTheme ThemeOf(int k)
{
    // Water is kept for the quarter marks; the four others turn over so that neighbours differ.
    if (k % 15 == 0) return EnvironmentTheme::Water;
    static const EnvironmentTheme cycle[] = {EnvironmentTheme::Abstract, EnvironmentTheme::PurpleCity,
                                             EnvironmentTheme::BlueCity, EnvironmentTheme::ConeAbstract};
    return cycle[(k + k / 8) % 4];
}

// About three levels in five carry a key, so that the chest room comes every four to six levels.
bool HasKey(int k)
{
    return k >= 3 && (k * 7) % 10 < 6;
}

// The hand-made opening: one new kind at a time.
Design HandMade(int k)
{
    Design d;
    d.theme = ThemeOf(k);
    switch (k)
    {
    case 1: // growth and gems on a straight road, two pillars to steer round
        d.sections = {Road("Straight60", {{"Baby/Baby1", 15}, {"Single/Gem", 35}, {"Single/Gem", 40}}),
                      Road("Straight60", {{"Obstacle/Obstacle1", 15}, {"Baby/Baby3", 35}})};
        break;
    case 2: // the first gate, alone on the road
        d.sections = {
            Road("Straight60", {{"Baby/Baby4", 15}, {"Single/Gem", 38}, {"Single/Gem", 42}}),
            Road("Straight80", {{"Single/Gate", 20}, {"Obstacle/Obstacle1", 45}, {"Baby/Baby2", 62}})};
        break;
    case 3: // blocks with a gap, the first key, the first jog
        d.sections = {Road("Straight80", {{"Baby/Baby1", 15}, {"Block/Block1", 40}, {"Single/Gem", 60}}),
                      Road("JogRight80", {{"Single/Key", 12}, {"Baby/Baby3", 58}}),
                      Road("Straight60", {{"Obstacle/Obstacle1", 20}, {"Single/Gem", 40}})};
        break;
    case 4: // the first strength blocks, after growth
        d.sections = {Road("Straight80", {{"Baby/Baby5", 15}, {"Color/Color1", 40}, {"Single/Gem", 60}}),
                      Road("JogLeft80", {{"Obstacle/Obstacle2", 15}, {"Baby/Baby2", 60}}),
                      Road("Straight60", {{"Block/Block2", 20}, {"Single/Key", 40}})};
        break;
    case 5: // springs and a kicker, and the first bonus finish
        d.sections = {Road("Straight80", {{"Baby/Baby1", 15}, {"Single/Springs", 40}, {"Single/Gem", 55}}),
                      Road("Straight80", {{"Block/Block3", 15}, {"Single/Kicker", 40}, {"Baby/Baby5", 55}}),
                      Road("Straight60", {{"Color/Color2", 20}, {"Single/Gem", 40}})};
        d.bonus = true;
        break;
    case 6: // the first S bend and a patrolling obstacle
        d.sections = {Road("Straight80", {{"Baby/Baby4", 15}, {"Obstacle/Obstacle3", 45}}),
                      Road("SBend100", {{"Single/Gem", 20}, {"Single/Gate", 45}, {"Baby/Baby2", 70}}),
                      Road("Straight60", {{"Block/Block1", 20}, {"Single/Key", 42}})};
        break;
    case 7: // box columns over a hill
        d.sections = {Road("Straight80", {{"Baby/Baby5", 15}, {"Block/Block4", 45}}),
                      Road("SlopeUp80", {{"Color/Color2", 20}, {"Baby/Baby3", 55}}),
                      Road("SlopeDown80", {{"Block/Block5", 20}, {"Obstacle/Obstacle2", 50}}),
                      Road("Straight40", {{"Single/Gem", 20}})};
        break;
    case 8: // the first speed pad, and two patrols on a turn and back
        d.sections = {
            Road("Straight80", {{"Baby/Baby1", 15}, {"Single/SpeedUp", 45}, {"Single/Gem", 62}}),
            Road("TurnRight100", {{"Obstacle/Obstacle4", 20}, {"Baby/Baby6", 55}}),
            Road("TurnLeft100", {{"Block/Block2", 20}, {"Single/Key", 45}, {"Obstacle/Obstacle3", 65}})};
        break;
    case 9: // tumbling cubes and a pair of gates side by side
        d.sections = {
            Road("Straight80", {{"Baby/Baby4", 15}, {"Block/Block6", 45}}),
            Road("SBend100", {{"Obstacle/Obstacle7", 25}, {"Color/Color3", 55}, {"Baby/Baby1", 75}}),
            Road("Straight80", {{"Block/Block7", 20}, {"Obstacle/Obstacle1", 45}, {"Single/Key", 65}})};
        break;
    case 10: // a spinning bar guarding a key, a flight in the middle, a bonus finish
        d.sections = {
            Road("Straight80", {{"Baby/Baby5", 15}, {"Obstacle/Obstacle5", 45}}),
            Road("JogRight80", {{"Block/Block3", 20}, {"Baby/Baby2", 50}}), Flight(25),
            Road("Straight100", {{"Block/Block6", 20}, {"Color/Color4", 50}, {"Obstacle/Obstacle2", 75}})};
        d.bonus = true;
        break;
    case 11: // a breaking wall and a slow spinner over a hill
        d.sections = {Road("Straight80", {{"Baby/Baby6", 15}, {"Block/Block8", 45}}),
                      Road("Hill120", {{"Obstacle/Obstacle6", 20}, {"Baby/Baby3", 50}, {"Color/Color4", 80}}),
                      Road("JogLeft80", {{"Block/Block4", 20}, {"Single/Key", 50}})};
        break;
    case 12: // random strengths: enough growth first; a pad into a narrow gap
        d.sections = {
            Road("Straight80", {{"Baby/Baby5", 15}, {"Baby/Baby1", 30}, {"Color/Color5", 50}}),
            Road("SBend140", {{"Obstacle/Obstacle8", 20}, {"Baby/Baby4", 60}, {"Block/Block8", 95}}),
            Road("Straight80", {{"Color/Color6", 20}, {"Obstacle/Obstacle4", 45}, {"Single/Key", 70}})};
        break;
    }
    return d;
}

// From level 13 on: generated roads, as hard as the ramp says.
Design Generated(int k)
{
    Design d;
    d.theme = ThemeOf(k);
    const float r = Ramp(k);
    d.difficulty = 0.15f + 0.85f * r;
    // Patterns come closer together as the ramp climbs: less time to read and to steer.
    d.spacing = std::round((7.5f - 2.5f * r) * 4.0f) / 4.0f;
    d.bonus = k % 5 == 0;
    d.hand = k % 2;
    d.colours = ColoursInHand(r);
    const float speed = 10.0f + std::round(8.0f * r) * 0.25f;
    // Three tiers of road shapes; a level draws its roads from its tier, seeded by the level.
    static const std::vector<std::vector<std::string>> tiers = {
        {"Straight100", "JogRight80", "JogLeft80", "SBend100", "SlopeUp80", "SlopeDown80", "Straight140"},
        {"SBend140", "Hill120", "SBend100", "Curvy200", "JogRight80", "JogLeft80", "Straight100"},
        {"Curvy200", "Curvy260", "Wiggle160", "SBend140", "Hill120", "Wiggle160"},
    };
    const auto& tier = tiers[r < 0.3f ? 0 : (r < 0.65f ? 1 : 2)];
    std::mt19937 pick(static_cast<uint32_t>(k * 7919));
    // Road units for runs of about 30 to 45 seconds with the flight, the finish and the speed.
    const float target = 180.0f + 150.0f * r;
    auto lengthOf = [](const std::string& shape)
    {
        return shape.find("260") != std::string::npos   ? 260.0f
               : shape.find("200") != std::string::npos ? 200.0f
               : shape.find("160") != std::string::npos ? 160.0f
               : shape.find("140") != std::string::npos ? 140.0f
               : shape.find("120") != std::string::npos ? 120.0f
               : shape.find("100") != std::string::npos ? 100.0f
                                                        : 80.0f;
    };
    float total = 0.0f;
    while (total < target)
    {
        // A few tries for a road that does not carry the level far past its length.
        std::string shape = tier[pick() % tier.size()];
        for (int i = 0; i < 8 && total + lengthOf(shape) > target + 40.0f; ++i)
            shape = tier[pick() % tier.size()];
        // Nearly long enough, and nothing short enough came up: the level ends here.
        if (total + lengthOf(shape) > target + 40.0f && total >= 0.8f * target) break;
        d.sections.push_back(Generated(shape, speed));
        // Each road opens with a row of growth before the generator's first pattern at 20.
        d.sections.back().hand.push_back({"Baby/" + HANDS[d.hand].babies.front(), 4});
        total += lengthOf(shape);
    }
    // This level's showcase stands between the opening growth and the first drawn pattern of the
    // last road.
    d.sections.back().hand.push_back(
        {SHOWCASE[static_cast<size_t>(k - FIRST_GENERATED) % SHOWCASE.size()], 12});
    // A flight between roads on every third level from 20.
    if (k >= 20 && k % 3 == 2 && d.sections.size() >= 2)
        d.sections.insert(d.sections.begin() + 1, Flight(25, {{"Single/Gem", 0}, {"Single/Gem", 0}}));
    return d;
}

std::string ElementTypeOf(sq::World& world, const std::string& path)
{
    const sq::Template* tpl = world.resources().LoadTemplate(world, path);
    if (!tpl || !tpl->Prototype()) throw std::runtime_error(path + ": no such pattern");
    for (const auto& c : tpl->Prototype()->Components())
        if (dynamic_cast<Element*>(c.get())) return c->TypeName();
    throw std::runtime_error(path + ": the pattern's root carries no element");
}

json PatternNode(sq::World& world, const std::string& path, float position, float lane)
{
    json c = {{"type", ElementTypeOf(world, path)}, {"position", position}};
    if (lane != 0.0f) c["lane"] = lane;
    std::string name = path.substr(path.rfind('/') + 1) + "_" + std::to_string(static_cast<int>(position));
    return {{"template", path}, {"name", name}, {"components", json::array({c})}};
}

// The roads a generated section may grow into, shortest first.
const std::vector<std::string> LONGER_ROADS = {"Straight100", "Hill120",  "Straight140", "SBend140",
                                               "Wiggle160",   "Curvy200", "Curvy260"};

float RoadLength(const std::string& shape)
{
    for (const char* n : {"260", "200", "160", "140", "120", "100", "80", "60", "40"})
        if (shape.find(n) != std::string::npos) return std::stof(n);
    return 0.0f;
}

// Every drawn pattern, the kicker at the end aside, ends on the road.
bool PlanFits(sq::World& world, const LevelPlan& plan)
{
    for (size_t i = 0; i + 1 < plan.entries.size(); ++i)
    {
        const sq::Template* tpl = world.resources().LoadTemplate(world, plan.entries[i].path);
        sq::SceneObject* copy = tpl ? tpl->Instantiate(world) : nullptr;
        const Element* e = copy ? copy->GetComponent<Element>() : nullptr;
        const float length = e ? ElementAnalysis::GetElementLength(*e) : 0.0f;
        const float extent = std::strcmp(e ? e->TypeName() : "", "GroupElement") == 0 ? length : 0.0f;
        if (copy) world.DestroyImmediate(copy);
        if (plan.entries[i].position + extent > plan.roadLength) return false;
    }
    return true;
}

json Build(sq::World& world, ElementAnalysis& gen, int k, const Design& d, uint64_t seed)
{
    json level = {{"name", "Level" + std::to_string(k)},
                  {"components", json::array({{{"type", "Level"}, {"theme", static_cast<int>(d.theme)}}})},
                  {"children", json::array()}};
    json& children = level["children"];
    std::vector<float> spans;
    int index = 0;
    bool keyPlaced = !HasKey(k) || k <= HAND_MADE;
    for (const Section& s : d.sections)
    {
        ++index;
        if (s.shape == "Flight")
        {
            json flight = {{"template", "Sections/AirLine"},
                           {"name", "Flight" + std::to_string(index)},
                           {"components", json::array({{{"type", "AirLine"}, {"length", s.flightLength}}})},
                           {"children", json::array()}};
            for (size_t i = 0; i < s.hand.size(); ++i)
                flight["children"].push_back(
                    {{"template", "Elements/Gem"}, {"name", "FlightGem" + std::to_string(i)}});
            children.push_back(flight);
            continue;
        }
        std::string roadPath = "Roads/" + s.shape;
        json road = {{"template", roadPath},
                     {"name", "Road" + std::to_string(index)},
                     {"components", json::array({{{"type", "GroupPath"}, {"speed", s.speed}}})},
                     {"children", json::array()}};
        if (s.generate)
        {
            // The strength rows and their growth are laid out before the road's length is looked
            // at, so a long draw can run past a short road; such a road gives way to the next
            // longer shape, drawn from the same seed.
            LevelPlan plan;
            for (size_t longer = 0;; ++longer)
            {
                gen.groupPaths = {roadPath};
                sq::Random::InitState(seed * 1000u + static_cast<uint64_t>(index));
                Level* made = gen.GenerateLevel(d.difficulty, &plan);
                if (!made) throw std::runtime_error("level " + std::to_string(k) + ": the generator failed");
                world.DestroyImmediate(made->Object());
                if (PlanFits(world, plan)) break;
                const auto next =
                    std::find_if(LONGER_ROADS.begin(), LONGER_ROADS.end(),
                                 [&](const std::string& r) { return RoadLength(r) > plan.roadLength; });
                if (next == LONGER_ROADS.end())
                    throw std::runtime_error("level " + std::to_string(k) +
                                             ": no road is long enough for the draw");
                roadPath = "Roads/" + *next;
                road["template"] = roadPath;
            }
            for (const auto& e : plan.entries)
                road["children"].push_back(PatternNode(world, e.path, e.position, 0.0f));
        }
        for (const Placement& p : s.hand)
            road["children"].push_back(PatternNode(world, "Patterns/" + p.pattern, p.position, p.lane));
        auto doc = world.resources().LoadJson(roadPath);
        float span = 0.0f;
        if (doc)
            for (const auto& c : doc->value("components", json::array()))
                if (c.value("type", "") == "GroupPath")
                    span = RoadSpan(c.value("points", std::vector<std::vector<float>>{}));
        spans.push_back(span);
        children.push_back(road);
    }
    // The closing flight carries the gems, and the key of a generated level, where it is safe.
    json flight = {{"template", "Sections/AirLine"},
                   {"name", "Flight"},
                   {"components", json::array({{{"type", "AirLine"}, {"length", 30}}})},
                   {"children", json::array()}};
    for (int i = 0; i < 3; ++i)
        flight["children"].push_back(
            {{"template", "Elements/Gem"}, {"name", "FlightGem" + std::to_string(i)}});
    if (!keyPlaced) flight["children"].push_back({{"template", "Elements/Key"}, {"name", "FlightKey"}});
    children.push_back(flight);
    if (d.bonus) children.push_back({{"template", "Sections/FinishLinePlus"}, {"name", "BonusFinish"}});
    DressLevelJson(level, d.theme, spans);
    return level;
}
// What a level is made of: the element kinds in it and the patterns it places (the kicker at every
// generated road's end is furniture, not a choice, and is left out of the patterns).
struct Contents
{
    std::set<std::string> kinds;
    std::set<std::string> patterns;
};

void KindsOf(const sq::SceneObject& o, std::set<std::string>& out)
{
    for (const auto& c : o.Components())
        if (dynamic_cast<const Element*>(c.get()) && std::string(c->TypeName()) != "GroupElement")
            out.insert(c->TypeName());
    for (const sq::Transform* child : o.transform.Children())
        KindsOf(*child->Owner(), out);
}

void CollectContents(sq::World& world, const json& node, Contents& out)
{
    if (node.contains("template") && node["template"].is_string())
    {
        const std::string path = node["template"];
        if (path.rfind("Patterns/", 0) == 0 && path != "Patterns/Single/MegaKicker")
            out.patterns.insert(path);
        const sq::Template* tpl = world.resources().LoadTemplate(world, path);
        if (tpl && tpl->Prototype()) KindsOf(*tpl->Prototype(), out.kinds);
    }
    for (const auto& child : node.value("children", json::array()))
        CollectContents(world, child, out);
}

// The catalogue's variety: every kind met by level 15 comes back in every later band of ten
// levels, and no two neighbouring levels share more than half of their patterns. One line per
// breach.
std::vector<std::string> VarietyProblems(const std::vector<Contents>& levels)
{
    std::vector<std::string> problems;
    std::map<std::string, int> first;
    for (size_t i = 0; i < levels.size(); ++i)
        for (const auto& kind : levels[i].kinds)
            first.emplace(kind, static_cast<int>(i) + 1);
    for (const auto& [kind, at] : first)
    {
        if (at > 15) continue;
        for (int band = 1; band <= static_cast<int>(levels.size()); band += 10)
        {
            if (band <= at) continue;
            bool met = false;
            for (int k = band; k < band + 10 && k <= static_cast<int>(levels.size()) && !met; ++k)
                met = levels[static_cast<size_t>(k - 1)].kinds.count(kind) > 0;
            if (!met)
                problems.push_back(kind + " (first in level " + std::to_string(at) +
                                   ") is missing from levels " + std::to_string(band) + "-" +
                                   std::to_string(band + 9));
        }
    }
    for (size_t i = 0; i + 1 < levels.size(); ++i)
    {
        const auto& a = levels[i].patterns;
        const auto& b = levels[i + 1].patterns;
        size_t shared = 0;
        for (const auto& p : a)
            shared += b.count(p);
        if (2 * shared > std::min(a.size(), b.size()))
            problems.push_back("levels " + std::to_string(i + 1) + " and " + std::to_string(i + 2) +
                               " share " + std::to_string(shared) + " of their " + std::to_string(a.size()) +
                               " and " + std::to_string(b.size()) + " patterns");
    }
    return problems;
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"levelmaker: writes the level catalogue"};
    std::string assets;
    int only = 0;
    app.add_option("--assets", assets, "assets folder (default: the source tree's)");
    std::string outDir;
    app.add_option("--out", outDir, "write the level files into this folder instead of the assets' Levels/");
    app.add_option("--only", only, "write only level K")->check(CLI::Range(1, LEVELS));
    bool showRamp = false;
    app.add_flag("--ramp", showRamp, "print the ramp and what it sets for each level, and write nothing");
    CLI11_PARSE(app, argc, argv);
    if (showRamp)
    {
        std::printf("level  ramp  difficulty  speed  spacing  half  rows  bonus\n");
        for (int k = FIRST_GENERATED; k <= LEVELS; ++k)
        {
            const Design d = Generated(k);
            std::printf("%5d  %.2f  %10.2f  %5.1f  %7.2f  %4d  %4d  %s\n", k, Ramp(k), d.difficulty,
                        d.sections.front().speed, d.spacing, d.hand, d.colours, d.bonus ? "boss" : "");
        }
        return 0;
    }

    sq::World world;
    world.MakeCurrent();
    world.CreateScene("Levelmaker");
    if (!assets.empty()) world.resources().SetRoot(assets);
    const fs::path root = world.resources().Root();
    const sq::Template* tpl = world.resources().LoadTemplate(world, "Generator");
    ElementAnalysis* base = tpl ? tpl->Instantiate(world)->GetComponent<ElementAnalysis>() : nullptr;
    if (!base)
    {
        std::cerr << "levelmaker: no generator in " << root << "\n";
        return 1;
    }
    struct Written
    {
        fs::path file;
        json level;
        std::string summary;
    };
    std::vector<Written> levels;
    std::vector<Contents> contents;
    try
    {
        for (int k = 1; k <= LEVELS; ++k)
        {
            // The variety rules look at the whole catalogue, so every level is built even for --only.
            Design d = k <= HAND_MADE ? HandMade(k) : Generated(k);
            // Each pool as the generator needs it: the level's half, ended by a repeat of its first
            // entry, since the draw never reaches a pool's last one.
            const Hand& hand = HANDS[d.hand];
            auto pool = [](const std::string& folder, const std::vector<std::string>& names, size_t n)
            {
                std::vector<std::string> out;
                for (size_t i = 0; i < std::min(n, names.size()); ++i)
                    out.push_back("Patterns/" + folder + "/" + names[i]);
                out.push_back(out.front());
                return out;
            };
            base->babyPatterns = pool("Baby", hand.babies, hand.babies.size());
            base->colorPatterns = pool("Color", hand.colours, static_cast<size_t>(d.colours));
            base->blockPatterns = pool("Block", hand.blocks, hand.blocks.size());
            base->obstaclePatterns = pool("Obstacle", hand.obstacles, hand.obstacles.size());
            base->singlePatterns = pool("Single", hand.singles, hand.singles.size());
            base->ELEMENT_DISTANCE = d.spacing;
            uint64_t seed = static_cast<uint64_t>(k);
            json level = Build(world, *base, k, d, seed);
            contents.emplace_back();
            CollectContents(world, level, contents.back());
            fs::path file = (outDir.empty() ? root / "Levels" : fs::path(outDir)) /
                            ("Level" + std::to_string(k) + ".json");
            levels.push_back({file, std::move(level),
                              std::to_string(d.sections.size()) + " sections, theme " +
                                  EnvironmentThemeName(d.theme) + (d.bonus ? ", bonus finish" : "")});
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "levelmaker: " << e.what() << "\n";
        return 1;
    }
    const std::vector<std::string> problems = VarietyProblems(contents);
    for (const std::string& p : problems)
        std::cerr << "levelmaker: variety: " << p << "\n";
    if (!problems.empty())
    {
        std::cerr << "levelmaker: nothing written: the catalogue would break the variety rules\n";
        return 1;
    }
    for (int k = 1; k <= LEVELS; ++k)
    {
        if (only && k != only) continue;
        const Written& w = levels[static_cast<size_t>(k - 1)];
        std::ofstream(w.file) << w.level.dump(1) << "\n";
        std::cout << "levelmaker: wrote " << w.file.string() << " (" << w.summary << ")\n";
    }
    return 0;
}
