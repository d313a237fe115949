/*
 * Builds levels from their templates and turns whatever would keep them from being played through
 * into problem entries. Every way of checking a level ends in CheckLevel, which makes a copy in
 * the world, measures it, destroys it and leaves its layout text behind for the catalogue to
 * compare. The generator check does the same kind of work on the pattern pools. Problems and the
 * level count add up over the object's life, so several checks can run before the results are
 * read.
 */
#include "run/LevelLint.h"

#include "core/GameConstanst.h"
#include "elements/ElementInfo.h"
#include "level/AssetManager.h"
#include "level/Element.h"
#include "level/ElementAnalysis.h"
#include "level/GroupElement.h"
#include "level/Level.h"
#include "level/PatternCensus.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"
#include "run/LevelContent.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

using namespace sq;
namespace fs = std::filesystem;

namespace
{
// One decimal is kept, so tiny differences do not make two layouts distinct: 0.96 and 1.04 both
// print as 1.
std::string Rounded(float v)
{
    std::ostringstream s;
    s << std::round(v * 10.0f) / 10.0f;
    return s.str();
}

// Needs both an ElementInfo and a GroupElement on the object itself. The id is compared by its
// beginning and without regard to case, so "BabyRow" counts and "bigBaby" does not.
bool IsGrowthPattern(const SceneObject& o)
{
    const ElementInfo* info = o.GetComponent<ElementInfo>();
    if (!info || !o.GetComponent<GroupElement>()) return false;
    std::string id = info->id;
    // tolower is undefined for negative values, hence the unsigned char. The id was copied first
    // so that the component keeps its own spelling.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    return id.rfind("baby", 0) == 0 || id.rfind("growth", 0) == 0;
}

// The path of `o` below the level's root, for problem lines.
std::string PathIn(const SceneObject& o)
{
    return o.Path();
}

// Writes one line per section, then an indented line for each element in it. Both callers run Init
// first, so the text describes the built level.
std::string FingerprintOf(Level& level)
{
    std::ostringstream s;
    for (const auto& ref : level.levelParts)
    {
        LevelPart* part = ref.Get();
        if (!part) continue;
        s << part->TypeName() << " speed " << Rounded(part->speed) << " length " << Rounded(part->Length());
        if (auto* road = dynamic_cast<RoadCreator::GroupPath*>(part))
            for (const Vector3& p : road->points)
                s << " (" << Rounded(p.x) << "," << Rounded(p.y) << "," << Rounded(p.z) << ")";
        s << "\n";
        for (Element* e : part->Object()->GetComponentsInChildren<Element>())
        {
            // A group writes no line of its own, so the same elements in the same order give the
            // same text however they are grouped.
            if (dynamic_cast<GroupElement*>(e)) continue;
            Vector3 at = e->transform().Position();
            s << "  " << e->TypeName() << " " << Rounded(at.x) << " " << Rounded(at.y) << " " << Rounded(at.z)
              << "\n";
        }
    }
    return s.str();
}
} // namespace

// Empty parts drop out together with their colon: file "a.json" with only the field "components"
// gives "a.json: components: message".
std::string LintProblem::Line() const
{
    std::string line = file;
    if (!object.empty()) line += ": " + object;
    if (!field.empty()) line += ": " + field;
    return line + ": " + message;
}

void LevelLint::Add(const std::string& file, const std::string& object, const std::string& field,
                    const std::string& message)
{
    m_problems.push_back({file, object, field, message});
}

void LevelLint::CheckLevelResource(const std::string& path)
{
    Resources& res = m_world.resources();
    std::string file = path + ".json";
    if (!res.Exists(path, ".json"))
    {
        // A missing level goes through CheckLevel with no template, so it is counted and reported
        // like one that fails to load.
        CheckLevel(nullptr, file, "no such level");
        return;
    }
    file = res.Resolve(path, ".json").string();
    const Template* tpl = res.LoadTemplate(m_world, path);
    CheckLevel(tpl, file, "the level does not load (see the error above)");
}

void LevelLint::CheckLevelFile(const std::string& file)
{
    std::string error;
    const Template* tpl = m_world.resources().LoadTemplateAt(m_world, file, error);
    CheckLevel(tpl, file, error);
}

// A failure that leaves nothing to measure returns early, and once the copy exists each return
// must destroy it first. m_lastFingerprint is written only at the end, so an early return leaves
// it as it was.
void LevelLint::CheckLevel(const Template* tpl, const std::string& file, const std::string& loadError)
{
    ++m_levels;
    if (!tpl)
    {
        Add(file, "", "", loadError);
        return;
    }
    // Refused before it is made: its parts would run on copying.
    if (tpl->Prototype())
        if (std::string refusal = LevelContent::Refusal(*tpl->Prototype()); !refusal.empty())
        {
            Add(file, "", "", refusal);
            return;
        }
    SceneObject* object = tpl->Instantiate(m_world);
    Level* level = object ? object->GetComponent<Level>() : nullptr;
    if (!level)
    {
        Add(file, "", "components", "the root carries no Level");
        if (object) m_world.DestroyImmediate(object);
        return;
    }
    // Strength as authored, before a run draws the random ones: each of those asks for the most
    // it can come out as.
    std::map<const Element*, int> authoredLeast;
    // Keyed by the Element side of the same object, because the walk over elements further down
    // looks the rows up by that pointer.
    for (IStrengthBlock* row : object->GetComponentsInChildren<IStrengthBlock>())
        if (auto* e = dynamic_cast<const Element*>(row)) authoredLeast[e] = row->MostDemandingMinValue();
    std::string why;
    // Init runs only if Validate passes. When neither leaves a reason in `why`, the general
    // message stands in.
    if (!level->Validate(why) || !level->Init())
    {
        Add(file, object->name, "", why.empty() ? "the level cannot be built" : why);
        m_world.DestroyImmediate(object);
        return;
    }

    // Every section can be travelled: a section without speed or length is never left.
    for (const auto& ref : level->levelParts)
    {
        LevelPart* part = ref.Get();
        if (!part) continue;
        // Written as "not greater than zero" so that a NaN speed is caught too; the length test
        // below works the same way.
        if (!(part->speed > 0.0f))
            Add(file, PathIn(*part->Object()), "speed",
                "a section with no speed is never left, so the finish cannot be reached");
        if (!(part->Length() > 0.0f)) Add(file, PathIn(*part->Object()), "points", "a section of no length");
    }

    // Growth patterns carry growth, and strength rows come after enough of it.
    int balance = 0;
    // The balance carries over from section to section. With 3 pickups met, a row asking 2 leaves
    // 1; a second row asking 2 brings it to -1 and is reported as 1 pickup too few.
    for (size_t index = 0; index < level->levelParts.size(); ++index)
    {
        LevelPart* part = level->levelParts[index].Get();
        if (!part) continue;
        // The run starts a little way into the first section: what lies behind is never met.
        const float reached = index == 0 ? GameConstanst::StartPosition : 0.0f;
        std::vector<Element*> elements = part->Object()->GetComponentsInChildren<Element>();
        // Tree order need not be road order, and the balance depends on what is met first. The
        // sort is stable, so elements at equal positions keep their tree order.
        std::stable_sort(elements.begin(), elements.end(),
                         [](const Element* a, const Element* b) { return a->Position() < b->Position(); });
        for (Element* e : elements)
        {
            if (IsGrowthPattern(*e->Object()) && ElementAnalysis::GetRescueCount(*e) < 1)
                Add(file, PathIn(*e->Object()), "children", "a growth pattern without a growth pickup");
            if (dynamic_cast<IGrowthPickup*>(e) && e->Position() >= reached) ++balance;
            auto least = authoredLeast.find(e);
            if (least != authoredLeast.end() && least->second > 0)
            {
                balance -= least->second;
                if (balance < 0)
                {
                    Add(file, PathIn(*e->Object()), "values",
                        "strength " + std::to_string(least->second) + " with " + std::to_string(-balance) +
                            " growth pickup(s) too few before it");
                    // Starting again from zero keeps one shortage from being reported once more at
                    // every later row.
                    balance = 0;
                }
            }
        }
    }
    // Reads the live copy, so it has to come before the copy is destroyed. Problems found in the
    // sections or the balance do not prevent it.
    m_lastFingerprint = FingerprintOf(*level);
    m_world.DestroyImmediate(object);
}

// Works on a copy of its own and destroys it again. The result is empty when the root has no Level
// or Init fails.
std::string LevelLint::Fingerprint(const Template& tpl, World& world)
{
    SceneObject* object = tpl.Instantiate(world);
    Level* level = object ? object->GetComponent<Level>() : nullptr;
    std::string print = level && level->Init() ? FingerprintOf(*level) : std::string();
    if (object) world.DestroyImmediate(object);
    return print;
}

void LevelLint::CheckCatalogue(int count)
{
    Resources& res = m_world.resources();
    for (int k = 1; k <= count; ++k)
    {
        std::string path = AssetManager::LevelPath(k);
        size_t before = m_problems.size();
        // Cleared so that a level which stops early cannot be compared by the text of the one
        // before it.
        m_lastFingerprint.clear();
        CheckLevelResource(path);
        // Only levels that added no problem take part in the layout comparison, either as the
        // first holder of a layout or as its repeat.
        if (m_problems.size() != before || m_lastFingerprint.empty()) continue;
        // emplace keeps the entry already there, so if levels 3 and 7 match, the problem is filed
        // under 7 and names 3.
        auto [it, fresh] = m_layouts.emplace(m_lastFingerprint, path);
        if (!fresh) Add(res.Resolve(path, ".json").string(), "", "", "the same layout as " + it->second);
    }
    // Other levels under Levels/ (test levels) must build too; they may repeat catalogue layouts.
    std::error_code ec;
    fs::path dir = res.Root() / "Levels";
    std::vector<std::string> others;
    // With the error code overloads a missing directory ends the loop instead of throwing.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        // Brought to the form LevelPath is compared in: relative to the root, forward slashes, no
        // extension.
        std::string rel = fs::relative(it->path(), res.Root()).replace_extension().generic_string();
        bool catalogue = false;
        for (int k = 1; k <= count && !catalogue; ++k)
            catalogue = rel == AssetManager::LevelPath(k);
        if (!catalogue) others.push_back(rel);
    }
    // Directory order is unspecified; sorting gives the problems the same order on each run.
    std::sort(others.begin(), others.end());
    for (const std::string& path : others)
        CheckLevelResource(path);
    // The generator is optional here, while a direct call to CheckGenerator reports its absence.
    if (res.Exists(GENERATOR, ".json")) CheckGenerator(GENERATOR);
}

void LevelLint::CheckGenerator(const std::string& path)
{
    Resources& res = m_world.resources();
    std::string file = res.Exists(path, ".json") ? res.Resolve(path, ".json").string() : path + ".json";
    const Template* tpl = res.LoadTemplate(m_world, path);
    SceneObject* object = tpl ? tpl->Instantiate(m_world) : nullptr;
    ElementAnalysis* gen = object ? object->GetComponent<ElementAnalysis>() : nullptr;
    if (!gen)
    {
        Add(file, "", "components", "no ElementAnalysis on the generator's root");
        if (object) m_world.DestroyImmediate(object);
        return;
    }
    std::string problem;
    // A failed validation does not end the check; the pools are still gone through one by one.
    if (!gen->Validate(problem)) Add(file, object->name, "", problem);
    // Indexed by pool id, so the order must match the ids that Pool takes, with one name for each
    // pool.
    const char* names[] = {"babyPatterns", "colorPatterns", "blockPatterns", "obstaclePatterns",
                           "singlePatterns"};
    // The draw never reaches a pool's last entry: a pattern found only there is authored in vain.
    for (int id = -1; id < ElementAnalysis::POOL_COUNT; ++id)
    {
        // The id -1 stands for groupPaths, which is not reached through Pool.
        const std::vector<std::string>& pool = id < 0 ? gen->groupPaths : *gen->Pool(id);
        if (pool.size() < 2) continue;
        const std::string& last = pool.back();
        // A last entry that also occurs earlier is fine: A, B, A passes, while A, B is reported at
        // index 1.
        if (std::find(pool.begin(), pool.end() - 1, last) != pool.end() - 1) continue;
        Add(file, object->name,
            std::string(id < 0 ? "groupPaths" : names[id]) + "[" + std::to_string(pool.size() - 1) + "]",
            last + " can never be drawn: the draw stops short of a pool's last entry, so end the pool with a "
                   "repeat of an earlier entry");
    }
    // Every entry of every pool loads and is an element; every growth pattern carries a pickup,
    // the one the draw never reaches included.
    for (int id = 0; id < ElementAnalysis::POOL_COUNT; ++id)
    {
        const std::vector<std::string>& pool = *gen->Pool(id);
        for (size_t i = 0; i < pool.size(); ++i)
        {
            std::string field = std::string(names[id]) + "[" + std::to_string(i) + "]";
            const Template* pattern = res.LoadTemplate(m_world, pool[i]);
            SceneObject* copy = pattern ? pattern->Instantiate(m_world) : nullptr;
            Element* e = copy ? copy->GetComponent<Element>() : nullptr;
            // A template that fails to load and one without an Element on its root end in the same
            // message. A strength-block pattern is reported only if its minimum total is not above
            // zero and its tree holds no strength block either.
            if (!e)
                Add(file, object->name, field, pool[i] + " is not an element template");
            else if (id == ElementAnalysis::BABY && ElementAnalysis::GetRescueCount(*e) < 1)
                Add(file, object->name, field, pool[i] + ": a growth pattern without a growth pickup");
            else if (id == ElementAnalysis::COLOR && ElementAnalysis::GetTotalMinColor(*e) <= 0.0f &&
                     e->Object()->GetComponentsInChildren<IStrengthBlock>().empty())
                Add(file, object->name, field,
                    pool[i] + ": a strength-block pattern without strength blocks");
            if (copy) m_world.DestroyImmediate(copy);
        }
    }
    // Destroyed last, since the pools and the name used in the problems belong to this copy.
    m_world.DestroyImmediate(object);
}
