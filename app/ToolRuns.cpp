// `generate` and `lint`: the level tools on the command line.

#include "app/LevelCheck.h"
#include "app/Runners.h"
#include "level/AssetManager.h"
#include "level/ElementAnalysis.h"
#include "level/Level.h"
#include "level/LevelDressing.h"
#include "platform/core/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

// Works in three stages: a scratch world builds the plan and its JSON, the JSON is written to out,
// and the written file is read back through CheckLevelFile. Returns 0 only when all three succeed;
// a file that fails the checks stays on disk.
int RunGenerate(float difficulty, uint64_t seed, const std::string& out)
{
    // NaN needs its own case because clamp passes it through. The comparison below is negated
    // because NaN equals nothing, so it is reported too: 1.4 runs at 1, NaN at 0, both with a
    // message.
    float used = std::isnan(difficulty) ? 0.0f : std::clamp(difficulty, 0.0f, 1.0f);
    if (!(used == difficulty))
        std::cerr << "squishlane: difficulty " << difficulty << " is outside 0 to 1; generating at " << used
                  << "\n";

    // These outlive the world's block: the summary at the end still reads the plan after the world
    // is gone.
    LevelPlan plan;
    nlohmann::json doc;
    std::string error;
    {
        sq::World world;
        world.MakeCurrent();
        world.CreateScene("Generator");
        // Seeded before the template is instantiated, so random draws made while the generator is
        // set up also follow the seed.
        sq::Random::InitState(seed);
        const sq::Template* tpl = world.resources().LoadTemplate(world, LevelLint::GENERATOR);
        sq::SceneObject* o = tpl ? tpl->Instantiate(world) : nullptr;
        ElementAnalysis* gen = o ? o->GetComponent<ElementAnalysis>() : nullptr;
        if (!gen)
            error = std::string(LevelLint::GENERATOR) + ": no generator in the assets";
        else if (!gen->GenerateLevel(used, &plan))
            error = "the generator could not make a level (see the error above)";
        else if (auto base = world.resources().LoadJson(gen->levelTemplate))
        {
            doc = plan.ToLevelJson(*base, "Generated");
            // Stays 0 when the road does not load or has no GroupPath component; with several, the
            // last one sets it.
            float span = 0.0f;
            if (auto road = world.resources().LoadJson(plan.road))
                for (const auto& c : road->value("components", nlohmann::json::array()))
                    if (c.value("type", "") == "GroupPath")
                        span = RoadSpan(c.value("points", std::vector<std::vector<float>>{}));
            DressLevelJson(doc, plan.theme, {span});
        }
        else
            error = gen->levelTemplate + ": the generator's level template does not load";
    }
    if (!error.empty())
    {
        std::cerr << "squishlane: " << error << "\n";
        return 1;
    }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << doc.dump(2) << "\n";
    if (!file.good())
    {
        std::cerr << "squishlane: cannot write " << out << "\n";
        return 1;
    }
    // Closing flushes the buffered text, so the check below reads the whole document.
    file.close();
    std::string problem;
    if (!CheckLevelFile(out, problem))
    {
        std::cerr << "squishlane: the generated level fails the checks: " << problem << "\n";
        return 1;
    }
    std::cout << "wrote " << out << ": road " << plan.road << ", " << plan.entries.size()
              << " patterns, theme " << EnvironmentThemeName(plan.theme) << ", difficulty " << used
              << ", seed " << seed << "\n";
    return 0;
}

namespace
{
// A level file: its root carries a Level component.
bool IsLevelFile(const std::string& file)
{
    // A file that cannot be read or parsed becomes a null document, which fails the object test
    // below and so counts as no level.
    std::string error;
    const nlohmann::json doc = sq::Resources::ReadJsonFile(file, error).value_or(nlohmann::json());
    if (!doc.is_object() || !doc.contains("components") || !doc["components"].is_array()) return false;
    for (const auto& c : doc["components"])
        if (c.is_object() && c.value("type", "") == Level::TYPE) return true;
    return false;
}
} // namespace

// Returns one line per problem, in the order of the paths, and sets levels to the number checked.
// A path that is neither an assets folder nor a level file adds nothing to either.
std::vector<std::string> LintLevels(const std::vector<std::string>& paths, int& levels)
{
    std::vector<std::string> lines;
    levels = 0;
    for (const std::string& target : paths)
    {
        // With an error code the filesystem tests answer false for a missing path instead of
        // throwing.
        std::error_code ec;
        std::vector<LintProblem> found;
        int checked = 0;
        // An assets folder (one with a level catalogue) is checked as a catalogue.
        if (fs::is_directory(target, ec) && fs::is_directory(fs::path(target) / "Levels", ec))
            found = LintInScratchWorld(
                target, [](LevelLint& lint) { lint.CheckCatalogue(AssetManager::levelCount); }, &checked);
        else if (fs::is_regular_file(target, ec) && IsLevelFile(target))
            found = LintInScratchWorld(
                {}, [&](LevelLint& lint) { lint.CheckLevelFile(target); }, &checked);
        for (const LintProblem& p : found)
            lines.push_back(p.Line());
        levels += checked;
    }
    return lines;
}
