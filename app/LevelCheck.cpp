/*
 * Runs level checks inside a temporary world with logging off, then hands back the problems,
 * either as a list or folded into one line.
 */
#include "app/LevelCheck.h"

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"

std::vector<LintProblem> LintInScratchWorld(const std::string& assetsRoot,
                                            const std::function<void(LevelLint&)>& check, int* levelsChecked)
{
    bool wasOn = sq::Log::Enabled();
    sq::Log::SetEnabled(false);
    // Declared outside the block so the results outlive the world and the lint that produced them.
    std::vector<LintProblem> problems;
    {
        sq::World world;
        world.MakeCurrent();
        world.CreateScene("Lint");
        if (!assetsRoot.empty()) world.resources().SetRoot(assetsRoot);
        LevelLint lint(world);
        check(lint);
        problems = lint.Problems();
        if (levelsChecked) *levelsChecked = lint.LevelsChecked();
    }
    // Whatever the checked levels woke belonged to the scratch world and went with it.
    sq::Log::SetEnabled(wasOn);
    return problems;
}

bool CheckLevelFile(const std::string& file, std::string& line)
{
    auto problems = LintInScratchWorld({}, [&](LevelLint& lint) { lint.CheckLevelFile(file); });
    if (problems.empty()) return true;
    line = problems.front().Line();
    // Three problems give the first one's text followed by "(and 2 more)".
    if (problems.size() > 1) line += " (and " + std::to_string(problems.size() - 1) + " more)";
    return false;
}
