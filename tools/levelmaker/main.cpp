// levelmaker: writes the level catalogue, assets/Levels/Level1.json .. Level60.json.
//
//   levelmaker [--assets DIR] [--out DIR] [--only K [--seed S]]
//
// The first twelve levels are laid out by hand: each brings in one new kind of element where it
// is easy to read (a straight stretch with nothing else around). From level 13 on every road is
// filled by the generator, seeded per level and section, from pools that grow with the levels,
// on roads that grow longer and curvier; keys, flights and bonus finishes follow a schedule.
// Seeds that the playtest showed to make an unfair level are replaced in SEED_OVERRIDES.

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
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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
    // Generator settings for the generated sections.
    float difficulty = 0.0f;
    int babies = 6, colours = 6, blocks = 8;
    // Strength rows, in the order their cost rises: rows with an empty slot are free to the body.
    std::vector<std::string> colourOrder;
};

// Levels whose first seed made an unfair road in the playtest: the seed used instead.
const std::map<int, uint64_t> SEED_OVERRIDES = {
    {32, 102}, {39, 101}, {43, 102}, {44, 101}, {45, 103}, {50, 101},
    {52, 101}, {53, 101}, {56, 101}, {57, 101}, {58, 102},
};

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

// From level 13 on: generated roads, longer and curvier with the levels.
Design Generated(int k)
{
    Design d;
    d.theme = ThemeOf(k);
    const float t =
        static_cast<float>(k - HAND_MADE - 1) / static_cast<float>(LEVELS - HAND_MADE - 1); // 0..1
    d.difficulty = 0.3f + 0.7f * t;
    d.bonus = k % 5 == 0;
    d.colourOrder = {"Color3", "Color4", "Color6", "Color1", "Color2", "Color5", "Color1"};
    d.colours = k < 26 ? 2 : (k < 41 ? 4 : 6);
    const float speed = k < 30 ? 10.0f : (k < 45 ? 11.0f : 12.0f);
    // Three tiers of road shapes; a level draws its roads from its tier, seeded by the level.
    static const std::vector<std::vector<std::string>> tiers = {
        {"Straight100", "JogRight80", "JogLeft80", "SBend100", "SlopeUp80", "SlopeDown80", "Straight140"},
        {"SBend140", "Hill120", "SBend100", "Curvy200", "JogRight80", "JogLeft80", "Straight100"},
        {"Curvy200", "Curvy260", "Wiggle160", "SBend140", "Hill120", "Wiggle160"},
    };
    const auto& tier = tiers[k < 26 ? 0 : (k < 41 ? 1 : 2)];
    std::mt19937 pick(static_cast<uint32_t>(k * 7919));
    // Road units for runs of about 30 to 45 seconds with the flight, the finish and the speed.
    const float target = 200.0f + 120.0f * t;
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
        d.sections.back().hand.push_back({"Baby/Baby1", 4});
        total += lengthOf(shape);
    }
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

std::vector<std::string> Prefix(const std::vector<std::string>& all, int n)
{
    // One more than the kinds in play: the last entry of a pool is never drawn.
    return {all.begin(), all.begin() + std::min<size_t>(all.size(), static_cast<size_t>(n) + 1)};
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
        const std::string roadPath = "Roads/" + s.shape;
        json road = {{"template", roadPath},
                     {"name", "Road" + std::to_string(index)},
                     {"components", json::array({{{"type", "GroupPath"}, {"speed", s.speed}}})},
                     {"children", json::array()}};
        if (s.generate)
        {
            gen.groupPaths = {roadPath};
            sq::Random::InitState(seed * 1000u + static_cast<uint64_t>(index));
            LevelPlan plan;
            Level* made = gen.GenerateLevel(d.difficulty, &plan);
            if (!made) throw std::runtime_error("level " + std::to_string(k) + ": the generator failed");
            world.DestroyImmediate(made->Object());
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
    uint64_t trySeed = 0;
    app.add_option("--seed", trySeed, "with --only: try this generator seed instead of the catalogue's");
    CLI11_PARSE(app, argc, argv);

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
    const ElementAnalysis full = *base;
    try
    {
        for (int k = 1; k <= LEVELS; ++k)
        {
            if (only && k != only) continue;
            Design d = k <= HAND_MADE ? HandMade(k) : Generated(k);
            // Kinds come into the generated pools in the order the opening brought them in.
            base->babyPatterns = Prefix(full.babyPatterns, d.babies);
            if (d.colourOrder.empty())
                base->colorPatterns = Prefix(full.colorPatterns, d.colours);
            else
            {
                std::vector<std::string> ordered;
                for (const auto& name : d.colourOrder)
                    ordered.push_back("Patterns/Color/" + name);
                base->colorPatterns = Prefix(ordered, d.colours);
            }
            base->blockPatterns = Prefix(full.blockPatterns, d.blocks);
            // The spinner with a key stays out of the draw: keys follow their own schedule.
            base->obstaclePatterns.clear();
            for (const auto& p : full.obstaclePatterns)
                if (p.find("Obstacle5") == std::string::npos) base->obstaclePatterns.push_back(p);
            base->singlePatterns.clear();
            for (const auto& p : full.singlePatterns)
                if (p.find("Key") == std::string::npos) base->singlePatterns.push_back(p);
            base->singlePatterns.push_back("Patterns/Single/Gem"); // the undrawn last entry
            auto over = SEED_OVERRIDES.find(k);
            uint64_t seed = over != SEED_OVERRIDES.end() ? over->second : static_cast<uint64_t>(k);
            if (only && trySeed) seed = trySeed;
            json level = Build(world, *base, k, d, seed);
            fs::path file = (outDir.empty() ? root / "Levels" : fs::path(outDir)) /
                            ("Level" + std::to_string(k) + ".json");
            std::ofstream(file) << level.dump(1) << "\n";
            std::cout << "levelmaker: wrote " << file.string() << " (" << d.sections.size()
                      << " sections, theme " << EnvironmentThemeName(d.theme)
                      << (d.bonus ? ", bonus finish" : "") << ")\n";
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "levelmaker: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
