/*
 * Builds a level at random from pools of pattern templates, and can record the result as a plan
 * that ToLevelJson turns into a level file. GenerateLevel draws a road, puts strength-block
 * patterns on it together with enough growth pickups to pass them, fills the remaining length, and
 * only then gives each pattern its distance. The running length in the drawing stages decides when
 * to stop; the list order decides the layout. Validate makes trial copies beforehand to find pools
 * that could not yield a playable level.
 */
#include "level/ElementAnalysis.h"

#include "level/Element.h"
#include "level/GroupElement.h"
#include "level/Level.h"
#include "level/PatternCensus.h"
#include "level/RandomPercent.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"

#include <cmath>
#include <cstring>

using namespace sq;

SQ_REGISTER_COMPONENT(ElementAnalysis)

namespace
{
// A pool of baby patterns none of whose drawable entries carries a growth pickup would keep the
// rescue loop going for ever; this many draws without a single rescue ends the attempt.
constexpr int MAX_FRUITLESS_RESCUE_DRAWS = 256;

// Compares the type name, so a kind derived from the group under another name is measured as a
// single element.
bool IsExactlyGroup(const Element& e)
{
    return std::strcmp(e.TypeName(), GroupElement::TYPE) == 0;
}
} // namespace

void ElementAnalysis::Fields(FieldVisitor& v)
{
    v.Field("levelTemplate", levelTemplate);
    v.Field("groupPaths", groupPaths);
    v.Field("babyPatterns", babyPatterns);
    v.Field("colorPatterns", colorPatterns);
    v.Field("blockPatterns", blockPatterns);
    v.Field("obstaclePatterns", obstaclePatterns);
    v.Field("singlePatterns", singlePatterns);
    v.Field("megaKicker", megaKicker);
    v.Field("ELEMENT_DISTANCE", ELEMENT_DISTANCE);
    v.Field("notes", notes);
}

// A group is as long as the largest local position among the elements it carries: children at 0,
// 12 and 30 give 30, and a group without any gives 0.
float ElementAnalysis::GetElementLength(const Element& e)
{
    if (!IsExactlyGroup(e)) return SINGLE_ELEMENT_LENGTH;
    bool any = false;
    float longest = 0.0f;
    for (Element* carried : e.Object()->GetComponentsInChildren<Element>())
    {
        // The search includes the group itself, whose own place on the road must not count towards
        // its length.
        if (carried == &e) continue;
        // `any` lets the first child set the value even when it is negative: children at -5 and -2
        // give -2, not 0.
        if (!any || carried->LocalPosition() > longest) longest = carried->LocalPosition();
        any = true;
    }
    return longest;
}

// The sum of the least strength each row demands: rows with minimum 2 and 3 need 5 rescues.
// Anything but a group gives 0, and GenerateLevel then adds no growth for it.
float ElementAnalysis::GetTotalMinColor(const Element& e)
{
    if (!IsExactlyGroup(e)) return 0.0f;
    float total = 0.0f;
    for (IStrengthBlock* row : e.Object()->GetComponentsInChildren<IStrengthBlock>())
        total += static_cast<float>(row->MinValue());
    return total;
}

bool ElementAnalysis::HasRowWithoutValues(const Element& e)
{
    for (IStrengthBlock* row : e.Object()->GetComponentsInChildren<IStrengthBlock>())
        if (row->ValueCount() == 0) return true;
    return false;
}

int ElementAnalysis::GetRescueCount(const Element& e)
{
    if (!IsExactlyGroup(e)) return 0;
    return static_cast<int>(e.Object()->GetComponentsInChildren<IGrowthPickup>().size());
}

// The pool must not be empty; callers check that first. Validate's `drawable` relies on the
// indices drawn here, so a change to this range must be matched there.
int ElementAnalysis::PoolIndex(size_t poolSize)
{
    return Random::Range(0, static_cast<int>(poolSize) - 1);
}

int ElementAnalysis::DifficultySpan(size_t poolSize, float difficulty)
{
    // Difficulty 0 gives 0 and difficulty 1 the last index. At 0.5 a pool of 6 gives 2.5, rounded
    // to 2, and a pool of 4 gives 1.5, also rounded to 2.
    float d = Clamp01(difficulty);
    // nearbyint in the default rounding mode sends a half to the even neighbour.
    return static_cast<int>(std::nearbyint(Lerp(0.0f, static_cast<float>(poolSize) - 1.0f, d)));
}

const std::vector<std::string>* ElementAnalysis::Pool(int id) const
{
    switch (id)
    {
    case BABY:
        return &babyPatterns;
    case COLOR:
        return &colorPatterns;
    case BLOCK:
        return &blockPatterns;
    case OBSTACLE:
        return &obstaclePatterns;
    case SINGLE:
        return &singlePatterns;
    default:
        return nullptr;
    }
}

// Difficulty widens the part of the pool that can be drawn, starting from the front, so the pools
// must be ordered from easy to hard. Returns null for an unknown id, an empty pool or a template
// that does not load.
const Template* ElementAnalysis::GetElement(int id, float difficulty)
{
    const std::vector<std::string>* pool = Pool(id);
    if (!pool || pool->empty()) return nullptr;
    int m = DifficultySpan(pool->size(), difficulty);
    int r = Random::Range(0, m);
    return world().resources().LoadTemplate(world(), (*pool)[static_cast<size_t>(r)]);
}

// Either returns an object whose root has an Element, so callers use GetComponent<Element>()
// without a null check, or returns null with `problem` set. On success `problem` is left as it
// was.
SceneObject* ElementAnalysis::Copy(const std::string& path, Transform* parent, std::string& problem)
{
    const Template* tpl = world().resources().LoadTemplate(world(), path);
    SceneObject* o = tpl ? tpl->Instantiate(world(), parent) : nullptr;
    if (!o)
        problem = path + ": the template could not be loaded";
    else if (!o->GetComponent<Element>())
    {
        problem = path + ": the template's root carries no element";
        // The rejected copy is removed here because the caller gets only null and could not do it.
        world().DestroyImmediate(o);
        o = nullptr;
    }
    return o;
}

// `problem` must come in empty, since the first test for failure is whether it holds text. The
// cheap checks for empty fields come first; the copies below need filled pools.
bool ElementAnalysis::Validate(std::string& problem)
{
    if (levelTemplate.empty())
        problem = "no level template";
    else if (groupPaths.empty())
        problem = "no candidate roads (groupPaths)";
    else if (babyPatterns.empty())
        problem = "no growth patterns (babyPatterns)";
    else if (colorPatterns.empty())
        problem = "no strength-block patterns (colorPatterns)";
    else if (blockPatterns.empty() || obstaclePatterns.empty() || singlePatterns.empty())
        problem = "the fill pools (blockPatterns, obstaclePatterns, singlePatterns) must not be empty";
    else if (megaKicker.empty())
        problem = "no megaKicker";
    if (!problem.empty()) return false;
    // A strength row without values asks for more strength than any number of rescues gives.
    for (size_t i = 0; i < colorPatterns.size(); ++i)
    {
        // The trial copy has no parent and is destroyed as soon as the answer is read from it, so
        // checking leaves nothing in the scene.
        SceneObject* o = Copy(colorPatterns[i], nullptr, problem);
        if (!o) return false;
        const bool empty = HasRowWithoutValues(*o->GetComponent<Element>());
        world().DestroyImmediate(o);
        if (empty)
        {
            problem = "colorPatterns[" + std::to_string(i) + "] " + colorPatterns[i] +
                      " has a strength-block row with no values";
            return false;
        }
    }
    // Every growth pattern that can be drawn must carry a rescue, or the rescue loop never ends.
    size_t drawable = babyPatterns.size() > 1 ? babyPatterns.size() - 1 : 1;
    // Of five patterns the first four are checked; a pool of one has its single pattern checked.
    for (size_t i = 0; i < drawable; ++i)
    {
        SceneObject* o = Copy(babyPatterns[i], nullptr, problem);
        if (!o) return false;
        // The count is 0 for anything but a group, so a pickup standing alone at the template's
        // root is refused too.
        int rescues = GetRescueCount(*o->GetComponent<Element>());
        world().DestroyImmediate(o);
        if (rescues < 1)
        {
            problem =
                "babyPatterns[" + std::to_string(i) + "] " + babyPatterns[i] + " carries no growth pickup";
            return false;
        }
    }
    return true;
}

// Returns null after logging the reason and removing what was built. `plan` is optional and stays
// untouched until the layout stage; a kicker that fails to load leaves it partly filled, so it
// counts only when a level is returned.
Level* ElementAnalysis::GenerateLevel(float difficulty, LevelPlan* plan)
{
    // Destroying the level object also removes the road and the patterns, which hang below it.
    // `level` may be null when nothing has been instantiated yet.
    auto fail = [this](SceneObject* level, const std::string& why) -> Level*
    {
        Log::Error(Object()->name + ": the level could not be generated: " + why);
        if (level) world().DestroyImmediate(level);
        return nullptr;
    };
    // Repeated from Validate because PoolIndex needs a non-empty pool and this method can be
    // called on its own.
    if (groupPaths.empty()) return fail(nullptr, "no candidate roads (groupPaths)");
    if (babyPatterns.empty() || colorPatterns.empty())
        return fail(nullptr, "no growth or strength-block patterns");

    // 1. Fill draws: blocks, obstacles and single elements only.
    vastrel::RandomPercent percent({0, 0, 30, 30, 40});

    // 2. The level and its road, which becomes the level's first section.
    std::string problem;
    const Template* levelTpl = world().resources().LoadTemplate(world(), levelTemplate);
    SceneObject* levelObject = levelTpl ? levelTpl->Instantiate(world(), nullptr) : nullptr;
    Level* level = levelObject ? levelObject->GetComponent<Level>() : nullptr;
    if (!level) return fail(levelObject, levelTemplate + ": not a level template");
    const std::string& roadPath = groupPaths[static_cast<size_t>(PoolIndex(groupPaths.size()))];
    const Template* roadTpl = world().resources().LoadTemplate(world(), roadPath);
    SceneObject* roadObject = roadTpl ? roadTpl->Instantiate(world(), nullptr) : nullptr;
    RoadCreator::GroupPath* road = roadObject ? roadObject->GetComponent<RoadCreator::GroupPath>() : nullptr;
    if (!road)
    {
        // The road is not yet a child of the level here, so `fail` would not remove it.
        if (roadObject) world().DestroyImmediate(roadObject);
        return fail(levelObject, roadPath + ": not a road section");
    }
    roadObject->transform.SetParent(&levelObject->transform, true);
    // The first place among the level's children makes this road the first section, ahead of any
    // that the template brings.
    roadObject->transform.SetSiblingIndex(0);
    road->CalculateEvenlySpacedPoints();
    const float roadLength = road->Length();

    // 3.-4. Strength-block patterns, each preceded by enough growth; insertion at the front puts
    // each row after its own rescues and later groups before earlier ones.
    struct Placed
    {
        Element* element;
        std::string path;
    };
    // Holds the patterns in road order, nearest first. `d` adds up their lengths, each with its
    // gap, while the positions wait for stage 6 because insertions still shift the order.
    std::vector<Placed> placed;
    float d = 0.0f;
    int colourCount = Random::RangeInclusive(2, 5);
    for (int c = 0; c < colourCount; ++c)
    {
        const std::string& colourPath = colorPatterns[static_cast<size_t>(PoolIndex(colorPatterns.size()))];
        SceneObject* colour = Copy(colourPath, &roadObject->transform, problem);
        if (!colour) return fail(levelObject, problem);
        Element* e = colour->GetComponent<Element>();
        if (HasRowWithoutValues(*e))
            return fail(levelObject, colourPath + ": a strength-block row with no values");
        // If row A draws growth a1 and a2, and then row B draws b1, the list ends as b1, B, a2,
        // a1, A.
        placed.insert(placed.begin(), {e, colourPath});
        d += GetElementLength(*e) + ELEMENT_DISTANCE;
        float need = GetTotalMinColor(*e);
        if (need <= 0.0f) continue;
        int rescued = 0;
        int fruitless = 0;
        // Rescues are counted afresh for each row, and a surplus is not carried over. A need of 5
        // with patterns of 2 rescues takes three draws, giving 6.
        while (need > static_cast<float>(rescued))
        {
            const std::string& babyPath = babyPatterns[static_cast<size_t>(PoolIndex(babyPatterns.size()))];
            SceneObject* baby = Copy(babyPath, &roadObject->transform, problem);
            if (!baby) return fail(levelObject, problem);
            Element* b = baby->GetComponent<Element>();
            placed.insert(placed.begin(), {b, babyPath});
            int rescues = GetRescueCount(*b);
            rescued += rescues;
            d += GetElementLength(*b) + ELEMENT_DISTANCE;
            // Counts draws in a row without a rescue; a single success resets it, so an unlucky
            // mix of patterns does not end the attempt.
            fruitless = rescues > 0 ? 0 : fruitless + 1;
            if (fruitless >= MAX_FRUITLESS_RESCUE_DRAWS)
                return fail(levelObject, "the growth patterns that can be drawn carry no growth pickup");
        }
    }

    // 5. Filling up to 40 units before the road's end; a pattern that would end past the road is
    // dropped and filling stops.
    while (d < roadLength - FILL_END_MARGIN)
    {
        // The value drawn is a pool id, so the order of the weights given to `percent` must match
        // the ids that Pool switches on. The two zero weights keep growth and strength patterns
        // out of the filling.
        int id = percent.RandomValue();
        const Template* tpl = GetElement(id, difficulty);
        if (!tpl) return fail(levelObject, "pool " + std::to_string(id) + " is empty");
        SceneObject* fill = Copy(tpl->Path(), &roadObject->transform, problem);
        if (!fill) return fail(levelObject, problem);
        Element* e = fill->GetComponent<Element>();
        // The length is known only from the copy, so the pattern is instantiated first and then
        // kept or dropped.
        d += GetElementLength(*e) + ELEMENT_DISTANCE;
        if (d > roadLength)
        {
            // The dropped copy has not been added to `placed`, so no entry there points to it.
            world().DestroyImmediate(fill);
            break;
        }
        // The upper end is included: with three patterns placed, 3 appends a fourth. A fill may
        // land between a row and its growth, but the growth still comes first.
        int at = Random::RangeInclusive(0, static_cast<int>(placed.size()));
        placed.insert(placed.begin() + at, {e, tpl->Path()});
    }

    // 6. Layout at fixed spacing from distance 20, in list order.
    if (plan)
    {
        *plan = LevelPlan{};
        plan->levelTemplate = levelTemplate;
        plan->road = roadPath;
        plan->roadLength = roadLength;
    }
    // With a start of 20 and a gap of 10, for example, a first pattern 30 long puts the second at
    // 60.
    float p = FIRST_PATTERN_DISTANCE;
    for (size_t k = 0; k < placed.size(); ++k)
    {
        Element* e = placed[k].element;
        // Sections initialise their elements in hierarchy order, so the children are sorted to
        // match their order along the road.
        e->transform().SetSiblingIndex(static_cast<int>(k));
        e->SetPosition(p);
        if (plan) plan->entries.push_back({placed[k].path, e->TypeName(), p});
        p += GetElementLength(*e) + ELEMENT_DISTANCE;
    }

    // 7. The kicker just before the road's end.
    SceneObject* kicker = Copy(megaKicker, &roadObject->transform, problem);
    if (!kicker) return fail(levelObject, problem);
    Element* k = kicker->GetComponent<Element>();
    // Measured back from the road's end rather than from the last pattern, so the kicker is kept
    // out of `placed` and its spacing.
    k->SetPosition(roadLength - KICKER_END_OFFSET);
    if (plan) plan->entries.push_back({megaKicker, k->TypeName(), k->LocalPosition()});

    // 8. Theme, road mesh and element placement, then the chain of sections.
    level->RandomTheme();
    // Runs after every position is set, because placing the elements reads them.
    road->InitEditor();
    level->ValidateLevelPart();
    if (plan) plan->theme = level->theme;
    return level;
}

// Writes the plan as a level that refers to its road and patterns by template path, overriding
// just each pattern's position. Loading it repeats the layout without drawing again.
nlohmann::json LevelPlan::ToLevelJson(const nlohmann::json& levelTemplateDoc, const std::string& name) const
{
    // Works on a copy, so the caller's template document keeps its own name, theme and children.
    nlohmann::json level = levelTemplateDoc;
    level["name"] = name;
    // Indexing creates a missing key as null, which the array test below then replaces, so a
    // template without components is handled too.
    nlohmann::json& components = level["components"];
    if (!components.is_array()) components = nlohmann::json::array();
    bool themed = false;
    for (auto& c : components)
        if (c.is_object() && c.value("type", "") == Level::TYPE)
        {
            c["theme"] = static_cast<int>(theme);
            themed = true;
        }
    // Without a Level entry to carry the theme, one is added.
    if (!themed) components.push_back({{"type", Level::TYPE}, {"theme", static_cast<int>(theme)}});

    // Follows the plan's order, in which GenerateLevel puts the kicker last.
    nlohmann::json patterns = nlohmann::json::array();
    for (const Entry& e : entries)
        patterns.push_back(
            {{"template", e.path}, {"components", {{{"type", e.elementType}, {"position", e.position}}}}});
    nlohmann::json roadNode = {{"template", road}, {"name", "Road"}, {"children", patterns}};
    nlohmann::json& children = level["children"];
    if (!children.is_array()) children = nlohmann::json::array();
    // Goes before the template's own children, as the generated road does in the scene.
    children.insert(children.begin(), roadNode);
    return level;
}
