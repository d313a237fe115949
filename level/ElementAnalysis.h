#pragma once
// The procedural level generator: a road drawn from the candidate roads, a few strength-block
// patterns each preceded by enough growth patterns to get through it, filled up with block,
// obstacle and single-element patterns at fixed spacing, and a kicker at the end. No step of a
// run calls it; `squishlane generate` and the level tool do.
//
// Every draw comes from the engine's one random source, in the order the layout needs them, so a
// seed gives the same level. The plan of the generated level (which template at which distance)
// is kept beside the live level so that it can be written out as a level file.

#include "level/EnvironmentTheme.h"
#include "platform/scene/Component.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class Element;
class Level;
namespace sq
{
class Template;
}

// The generated level as data: what a level file needs to rebuild it.
struct LevelPlan
{
    struct Entry
    {
        std::string path;        // the pattern template
        std::string elementType; // the kind of element on the pattern's root (its distance field)
        float position = 0.0f;
    };
    std::string levelTemplate;
    std::string road;
    EnvironmentTheme theme = EnvironmentTheme::PurpleCity;
    std::vector<Entry> entries; // in road order, the kicker last
    float roadLength = 0.0f;

    // A level file: the level template's own document with the road (and its patterns) as its
    // first child and the drawn theme on its Level component.
    nlohmann::json ToLevelJson(const nlohmann::json& levelTemplateDoc, const std::string& name) const;
};

class ElementAnalysis : public sq::ComponentT<ElementAnalysis>
{
public:
    static constexpr const char* TYPE = "ElementAnalysis";

    // Pool ids for GetElement.
    enum PoolId
    {
        BABY = 0,
        COLOR = 1,
        BLOCK = 2,
        OBSTACLE = 3,
        SINGLE = 4
    };
    static constexpr int POOL_COUNT = 5;
    // Where the first pattern starts and how far before the road's end filling stops.
    static constexpr float FIRST_PATTERN_DISTANCE = 20.0f;
    static constexpr float FILL_END_MARGIN = 40.0f;
    static constexpr float KICKER_END_OFFSET = 0.1f;
    static constexpr float SINGLE_ELEMENT_LENGTH = 8.0f;

    // Authored: template paths.
    std::string levelTemplate;
    std::vector<std::string> groupPaths;
    std::vector<std::string> babyPatterns;
    std::vector<std::string> colorPatterns;
    std::vector<std::string> blockPatterns;
    std::vector<std::string> obstaclePatterns;
    std::vector<std::string> singlePatterns;
    std::string megaKicker;
    float ELEMENT_DISTANCE = 5.0f;
    // Why the pools are laid out as they are, for whoever edits them; nothing reads it.
    std::string notes;

    void Fields(sq::FieldVisitor& v) override;

    // Builds a new level (placed at the root of the generator's scene) and returns it; null, with
    // one error line, when the authored pools cannot make a level. `plan`, when given, receives
    // what was laid out.
    Level* GenerateLevel(float difficulty, LevelPlan* plan = nullptr);
    // A template of pool `id` for `difficulty`; null for an id outside 0..4 or an empty pool.
    const sq::Template* GetElement(int id, float difficulty);
    // The pool of an id, or null.
    const std::vector<std::string>* Pool(int id) const;

    // A group's largest own child distance (0 when it carries nothing); 8 for any other kind.
    static float GetElementLength(const Element& e);
    // A group's summed least strengths over its active strength-block rows; 0 for other kinds.
    static float GetTotalMinColor(const Element& e);
    // Whether a strength-block row on e or below it has no slot values at all.
    static bool HasRowWithoutValues(const Element& e);
    // A group's number of active growth pickups; 0 for other kinds.
    static int GetRescueCount(const Element& e);

    // A uniform index into a pool that never picks its last entry (a pool of one gives 0).
    static int PoolIndex(size_t poolSize);
    // The number of leading templates GetElement draws from: round-half-even of
    // lerp(0, poolSize - 1, clamp01(difficulty)).
    static int DifficultySpan(size_t poolSize, float difficulty);

    // Checks the authored pools without drawing; false with a one-line reason.
    bool Validate(std::string& problem);

private:
    sq::SceneObject* Copy(const std::string& path, sq::Transform* parent, std::string& problem);
};
