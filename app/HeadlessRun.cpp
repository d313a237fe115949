#include "app/GameSession.h"
#include "app/LevelCheck.h"
#include "app/Runners.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "run/Bot.h"
#include "run/RunReport.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

namespace
{
// Without --frames a run stops after ten minutes of game time, so a stuck run cannot hang a tool.
constexpr long SAFETY_FRAMES = 60L * 600;
constexpr float HEADLESS_FRAME_SECONDS = 1.0f / 60.0f;
// How long the way from one result screen to the next run may take before the runner reloads.
constexpr long NEXT_RUN_FRAMES = 60L * 30;

void PrintSummary(int run, long frames)
{
    const RunReport& r = RunReport::Current();
    nlohmann::ordered_json j;
    j["run"] = run;
    j["level"] = r.level;
    j["outcome"] = r.outcome;
    j["earnedGem"] = r.earnedGem;
    j["size"] = std::round(r.size * 1000.0f) / 1000.0;
    j["xCount"] = r.xCount;
    j["keys"] = r.keys;
    j["coins"] = r.coins;
    j["frames"] = frames;
    std::cout << j.dump() << std::endl;
}
} // namespace

namespace
{
int PlayRuns(const LaunchOptions& options, GameSession& session)
{
    long budget = options.frames > 0 ? options.frames : SAFETY_FRAMES;
    Bot bot(options.bot);
    sq::InputScript* script = session.Script();
    // The screens are the script's while it has actions left; the bot only steers meanwhile.
    if (script) bot.Screens().YieldWhile([script] { return !script->Finished(); });
    auto scriptFailed = [script]
    {
        if (!script || !script->TimedOut()) return false;
        std::cerr << "squishlane: " << sq::LogText::Clean(script->TimeoutMessage()) << "\n";
        return true;
    };
    int status = 0;
    for (int run = 1; run <= options.runs && !QuitSignalled(); ++run)
    {
        long frames = 0;
        if (run > 1)
        {
            // The bot takes the ordinary way on from the result screen to the next run.
            long waited = 0;
            while (RunReport::Current().finished && waited < NEXT_RUN_FRAMES && !QuitSignalled())
            {
                session.Input().BeginFrame();
                bot.Step(session.World(), session.Input());
                session.Frame(HEADLESS_FRAME_SECONDS);
                ++waited;
                if (scriptFailed()) return 1;
            }
            if (RunReport::Current().finished)
            {
                sq::Log::Warning("The screens after run " + std::to_string(run - 1) +
                                 " did not lead to the next run; it is started directly");
                RunReport::Current().Reset();
                session.World().LoadScene("Gameplay", sq::LoadSceneMode::Single);
            }
        }
        while (frames < budget && !QuitSignalled())
        {
            session.Input().BeginFrame();
            // A screen shown on its own is left as it is: nobody presses its buttons.
            if (options.screen.empty()) bot.Step(session.World(), session.Input());
            session.Frame(HEADLESS_FRAME_SECONDS);
            ++frames;
            if (scriptFailed()) return 1;
            // The summary waits for the result screen's load to complete (or fail).
            if (RunReport::Current().finished && !session.World().HasPendingSceneOps()) break;
        }
        if (QuitSignalled() && !RunReport::Current().finished) RunReport::Current().outcome = "interrupted";
        PrintSummary(run, frames);
        if (RunReport::Current().outcome == "error")
        {
            std::cerr << "squishlane: the level could not be built: "
                      << sq::LogText::Clean(RunReport::Current().error) << "\n";
            status = 1;
            break;
        }
    }
    return status;
}
} // namespace

int RunHeadless(const LaunchOptions& options)
{
    if (!options.trace.empty() && !sq::Trace::Get().OpenFile(options.trace))
    {
        std::cerr << "squishlane: cannot write the trace file " << sq::LogText::Clean(options.trace) << "\n";
        return 2;
    }
    if (!options.levelFile.empty())
    {
        std::string problem;
        if (!CheckLevelFile(options.levelFile, problem))
        {
            std::cerr << "squishlane: " << sq::LogText::Clean(problem) << "\n";
            return 1;
        }
    }
    GameSession session(options);
    std::string error;
    if (!session.Start(true, error) ||
        (!options.screen.empty() && !ShowOnlyScreen(session, options.screen, error)))
    {
        std::cerr << "squishlane: " << sq::LogText::Clean(error) << "\n";
        return 1;
    }
    int status = 0;
    try
    {
        status = PlayRuns(options, session);
    }
    catch (const std::exception& e)
    {
        // Only a strict run lets a fault in game code out of the frame.
        std::cerr << "squishlane: stopped on an exception from game code (--strict): "
                  << sq::LogText::Clean(e.what()) << "\n";
        sq::Trace::Get().CloseFile();
        return 1;
    }
    catch (...)
    {
        std::cerr << "squishlane: stopped on an exception from game code (--strict)\n";
        sq::Trace::Get().CloseFile();
        return 1;
    }
    session.Quit();
    // Progress the store refused to the end is lost: a tool must not read that as success.
    for (const std::string& key : session.UnsavedRecords())
    {
        std::cerr << "squishlane: the latest \"" << key
                  << "\" could not be saved: the settings store refused it\n";
        if (status == 0) status = 1;
    }
    sq::Trace::Get().CloseFile();
    session.LeaveWorldToExit();
    return status;
}
