// squishlane: the game in a window, the same game headless, and its tools.
//
//   squishlane [play] [--data-dir DIR] [--level N] [--level-file FILE] [--size WxH] [--fullscreen] [--debug]
//                     [--auto-screenshots DIR [--levels A-B]]
//   squishlane run --headless [--data-dir DIR] [--level N] [--level-file FILE] [--seed S] [--bot NAME]
//                  [--ads reward|fail|silent] [--runs K] [--frames N] [--script FILE] [--trace FILE] [--log]
//                  [--strict] [--debug]
//   squishlane playtest [--levels A-B] [--seeds N] [--bot strong|novice] [--json] [--report DIR]
//   squishlane generate --difficulty D --seed S --out FILE
//   squishlane shot [--data-dir DIR] [--level N] [--frame F | --screen NAME] [--bot NAME] [--size WxH]
//                   --out FILE.png [--ui-json FILE.json]
//   squishlane sandbox (--element KIND | --screen NAME) [--headless] [--frames N] [--shot FILE.png]
//                      [--bot NAME] [--seed S] [--size WxH]
//   squishlane lint [PATH...]
//   squishlane reset [--data-dir DIR]
//   squishlane restore FILE [--data-dir DIR]
//   squishlane --version

#include "app/LaunchOptions.h"
#include "app/Runners.h"
#include "platform/core/LogText.h"
#include "run/Bot.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>
#include <regex>

namespace
{
// The signal that asked the process to quit; 0 while none has.
volatile std::sig_atomic_t g_quitSignal = 0;

// Does nothing but store the number: a handler may interrupt any code, and little more than
// writing a volatile sig_atomic_t is allowed there. Saving and printing are left to the code that
// polls QuitSignalled.
void OnQuitSignal(int signal)
{
    g_quitSignal = signal;
}

// Reads "A-B" or a single number: "3-12" gives 3 to 12, and "7" gives 7 to 7. "0-4" and "9-3"
// match the pattern but are refused by the final test. Six digits at most keep stoi within int.
// The outputs may already be changed when it returns false, so a caller must not use them then.
bool ParseRange(const std::string& text, int& first, int& last)
{
    static const std::regex pattern("([0-9]{1,6})(-([0-9]{1,6}))?");
    std::smatch m;
    if (!std::regex_match(text, m, pattern)) return false;
    first = std::stoi(m[1]);
    last = m[3].matched ? std::stoi(m[3]) : first;
    return first >= 1 && first <= last;
}

// Reads "1280x720" into the width and height. The pattern lets through two to five digits, and the
// last line narrows each side to 64 to 16384, so "99999x720" is refused. The options are written
// before that test; main rejects the command line on false, so the bad size is not used.
bool ParseSize(const std::string& text, LaunchOptions& o)
{
    static const std::regex pattern("([0-9]{2,5})x([0-9]{2,5})");
    std::smatch m;
    if (!std::regex_match(text, m, pattern)) return false;
    o.width = std::stoi(m[1]);
    o.height = std::stoi(m[2]);
    return o.width >= 64 && o.height >= 64 && o.width <= 16384 && o.height <= 16384;
}
} // namespace

// Polled by the loops of the playing commands, and read once more by main to choose the exit
// status.
bool QuitSignalled()
{
    return g_quitSignal != 0;
}

// If several signals arrive, this is the latest one, since each overwrites the last.
int QuitSignal()
{
    return g_quitSignal;
}

// Called by main only once the arguments are accepted and a playing command is chosen; until then
// these signals keep their default effect.
void InstallQuitSignals()
{
    // A closed terminal ends the game like a polite kill: the progress is saved first.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, OnQuitSignal);
}

// Declares the commands, parses, checks what the parser cannot check by itself, and hands over to
// one Run function. Bad arguments give status 2.
int main(int argc, char** argv)
{
    // The options below are bound to this object and to the locals by reference, so these must all
    // live until parsing is done.
    LaunchOptions o;
    CLI::App app{"Squishlane: steer a jelly runner down the lane"};
    app.set_version_flag("--version", std::string("squishlane ") + SQ_VERSION);
    // One variable serves the --size of every command that has it; it is turned into width and
    // height after parsing.
    std::string size;
    // Shared by all commands that take --level. 0 means not given, which is unambiguous because
    // the option accepts only 1 and up.
    int level = 0;
    auto addWorldOptions = [&](CLI::App* cmd)
    {
        cmd->add_option("--data-dir", o.dataDir, "user data directory");
        cmd->add_option("--level", level, "play catalogue level N")->check(CLI::Range(1, 100000));
        cmd->add_option("--level-file", o.levelFile, "play the level in FILE (a generated level)");
    };
    // The top level takes these options as well, so "squishlane --level 5" works without naming
    // play.
    addWorldOptions(&app);
    app.add_option("--size", size, "window size WxH");
    app.add_flag("--fullscreen", o.fullscreen, "fullscreen window");

    CLI::App* play = app.add_subcommand("play", "play in a window (the default)");
    addWorldOptions(play);
    play->add_option("--size", size, "window size WxH");
    play->add_flag("--fullscreen", o.fullscreen, "fullscreen window");
    // Only play has this and the options below it; the top level takes just the world options,
    // size and fullscreen.
    play->add_option("--bot", o.bot, "a bot steers instead of the player")
        ->check(CLI::IsMember(Bot::Kinds()));
    play->add_option("--frames", o.frames, "close after N frames")->check(CLI::Range(1L, 100000000L));
    play->add_option("--max-fps", o.maxFps, "frame-rate cap where vsync does not pace; 0 for none")
        ->check(CLI::Range(0, 1000));
    play->add_option("--msaa", o.msaa, "samples per pixel for smooth edges; 0 for none")
        ->check(CLI::Range(0, 16));
    play->add_flag("--stats", o.stats, "print the frame-time split (game, render, present) at the end");
    play->add_flag("--debug", o.debug, "show the developer overlay (F3 toggles it)");
    // Kept as text because A-B needs ParseRange, which runs after parsing.
    std::string screenshotLevels;
    play->add_option("--auto-screenshots", o.autoScreenshots,
                     "start each level, save DIR/level_NNN.png half a second in, then DIR/sheet.png");
    play->add_option("--levels", screenshotLevels, "with --auto-screenshots: levels A-B (default 1-10)");

    CLI::App* run = app.add_subcommand("run", "run the game headless");
    addWorldOptions(run);
    run->add_flag("--headless", o.headless, "no window and no sound device");
    run->add_option("--seed", o.seed, "random seed");
    run->add_option("--bot", o.bot,
                    "who steers: none (the centre line), steer (reads the road ahead), strong (plans through "
                    "everything ahead), novice (plays like a new player), casual (a player who has got the "
                    "hang of it)")
        ->check(CLI::IsMember(Bot::Kinds()));
    // Only these three words are accepted; anything else is a parse error.
    run->add_option("--ads", o.ads, "how the simulated host answers rewarded adverts")
        ->check(CLI::IsMember({"reward", "fail", "silent"}));
    run->add_option("--runs", o.runs, "runs in a row")->check(CLI::Range(1, 100000));
    run->add_option("--frames", o.frames, "frame budget per run")->check(CLI::Range(1L, 100000000L));
    run->add_option("--script", o.script, "input script to replay");
    run->add_option("--trace", o.trace, "write the trace to FILE");
    run->add_flag("--log", o.log, "keep the debug log on");
    run->add_flag("--strict", o.strict, "stop on the first exception from game code");
    run->add_option("--size", size, "screen size WxH");
    run->add_flag("--debug", o.debug, "run the developer overlay (its widgets are built, not drawn)");

    PlaytestOptions pt;
    std::string levelRange;
    std::string playtestBot;
    CLI::App* playtest = app.add_subcommand("playtest", "play levels headless with bots and report");
    playtest->add_option("--levels", levelRange, "levels A-B (default 1-60)");
    playtest->add_option("--seeds", pt.seeds, "runs per level and bot, seeds 1..N")
        ->check(CLI::Range(1, 1000));
    playtest->add_option("--bot", playtestBot, "only this bot (default all three)")
        ->check(CLI::IsMember({"strong", "casual", "novice"}));
    playtest->add_flag("--json", pt.json, "print one JSON document");
    playtest->add_option("--report", pt.reportDir, "write playtest.json and playtest.png into DIR");
    playtest->add_flag("--check", pt.check,
                       "check the difficulty curve (pass or fail per rule; exit status 1 when one fails)");

    // Both options are required, so these starting values are not what a successful command uses.
    float difficulty = 0.5f;
    uint64_t genSeed = 1;
    std::string genOut;
    CLI::App* generate = app.add_subcommand("generate", "write a generated level file");
    // No range check here: RunGenerate clamps the value and says so, rather than refusing the
    // command.
    generate->add_option("--difficulty", difficulty, "0 (easy) to 1 (hard)")->required();
    generate->add_option("--seed", genSeed, "random seed")->required();
    generate->add_option("--out", genOut, "level file to write")->required();

    CLI::App* shot =
        app.add_subcommand("shot", "render one frame of a headless run to a PNG, with no display");
    addWorldOptions(shot);
    // Has to be declared before --screen, whose excludes looks this option up by name at once.
    shot->add_option("--frame", o.shotFrame, "frames to run before the picture")
        ->check(CLI::Range(1L, 1000000L));
    shot->add_option("--bot", o.bot, "who steers")->check(CLI::IsMember(Bot::Kinds()));
    shot->add_option("--seed", o.seed, "random seed");
    shot->add_option("--size", size, "picture size WxH (1280x720)");
    shot->add_option("--msaa", o.msaa, "samples per pixel for smooth edges; 0 for none")
        ->check(CLI::Range(0, 16));
    shot->add_option("--out", o.out, "PNG file to write")->required();
    shot->add_flag("--debug", o.debug, "draw the developer overlay over the picture");
    shot->add_option("--screen", o.shotScreen,
                     "open this screen over the level as the game would and wait for its show animations "
                     "(Home, Result, RewardSkin, ChestRoom, Shop, Settings)")
        ->check(CLI::IsMember(ShotScreens()))
        ->excludes("--frame");
    shot->add_option("--ui-json", o.uiJson,
                     "also write every visible widget of the pictured frame to FILE.json");
    std::string sandboxElement;
    CLI::App* sandbox = app.add_subcommand(
        "sandbox",
        "try one element kind on a short straight road, or one screen, with nothing else in the way "
        "(over a scratch data folder: the player's progress is never touched)");
    // The pointer is kept so that --screen can exclude this option; giving both is a parse error.
    CLI::Option* elementOption =
        sandbox->add_option("--element", sandboxElement,
                            "the element kind: a template name under assets/Elements, or its element type");
    sandbox->add_option("--screen", o.screen, "the screen, by scene name (assets/Scenes)")
        ->excludes(elementOption);
    sandbox->add_flag("--headless", o.headless,
                      "no window: play the element's run to its result (or --frames) and print the summary");
    sandbox->add_option("--frames", o.frames, "close after N frames (with --shot: the frame pictured)")
        ->check(CLI::Range(1L, 100000000L));
    // Writes to the same field as the --out of shot.
    sandbox->add_option("--shot", o.out, "render the last frame offscreen to this PNG file instead");
    sandbox->add_option("--bot", o.bot, "who steers the element's run")->check(CLI::IsMember(Bot::Kinds()));
    sandbox->add_option("--seed", o.seed, "random seed");
    sandbox->add_option("--trace", o.trace, "headless: write the trace to FILE");
    sandbox->add_option("--size", size, "window or picture size WxH");
    std::vector<std::string> lintPaths;
    CLI::App* lint = app.add_subcommand(
        "lint", "check level, pattern and element templates for values the game cannot use, and the "
                "level catalogue and generator of an assets folder");
    // Positional, and may be repeated; with none given the list stays empty.
    lint->add_option("paths", lintPaths, "files or folders (default: the packaged assets)");

    CLI::App* reset = app.add_subcommand("reset", "remove the player's progress from the data directory");
    addWorldOptions(reset);
    CLI::App* restore =
        app.add_subcommand("restore", "put a kept copy of a record (data dir/backups/...) back in the store");
    addWorldOptions(restore);
    restore->add_option("file", o.restoreFile, "the kept copy, e.g. backups/user.dat-20250314-093012.json")
        ->required();
    // No command at all is allowed and leads to RunWindow at the end; two commands in one line are
    // refused.
    app.require_subcommand(0, 1);

    try
    {
        app.parse(argc, argv);
        // The checks from here on throw ValidationError, which is a ParseError, so they end in the
        // same message and status 2 as the parser's own errors.
        if (!size.empty() && !ParseSize(size, o))
            throw CLI::ValidationError("--size", "expected WxH, for example 1280x720");
        if (!levelRange.empty() && !ParseRange(levelRange, pt.firstLevel, pt.lastLevel))
            throw CLI::ValidationError("--levels", "expected A-B with 1 <= A <= B, for example 1-60");
        // A command converts to true when it was given on the command line. Either option will do;
        // both together were refused during parsing.
        if (*sandbox && sandboxElement.empty() && o.screen.empty())
            throw CLI::ValidationError("sandbox", "give --element KIND or --screen NAME");
        // Tested on the shared variables, so the clash is caught even when one option stands
        // before the command name and the other after it.
        if (level > 0 && !o.levelFile.empty())
            throw CLI::ValidationError("--level-file", "give either --level or --level-file");
        if (!screenshotLevels.empty() && o.autoScreenshots.empty())
            throw CLI::ValidationError("--levels", "only with --auto-screenshots");
        // The defaults are set first, and ParseRange replaces them only when --levels was given to
        // play.
        o.firstLevel = 1;
        o.lastLevel = 10;
        if (!screenshotLevels.empty() && !ParseRange(screenshotLevels, o.firstLevel, o.lastLevel))
            throw CLI::ValidationError("--levels", "expected A-B with 1 <= A <= B, for example 1-10");
        // The difference is one less than the count: 1-1000 gives 999 and passes, while 1-1001
        // gives 1000 and is refused.
        if (!o.autoScreenshots.empty() && o.lastLevel - o.firstLevel >= 1000)
            throw CLI::ValidationError("--levels", "at most 1000 levels in one walk");
    }
    catch (const CLI::CallForHelp& e)
    {
        // The order of the handlers matters: both help types derive from Success, and Success from
        // ParseError. If ParseError came first, --help and --version would be reported as errors.
        return app.exit(e);
    }
    catch (const CLI::CallForAllHelp& e)
    {
        return app.exit(e);
    }
    catch (const CLI::Success& e)
    {
        return app.exit(e);
    }
    catch (const CLI::ParseError& e)
    {
        // Arguments are quoted back: one clean line whatever they hold.
        std::cerr << "squishlane: " << sq::LogText::Clean(e.what()) << "\n";
        return 2;
    }
    // Without --level the default level in the options stands.
    if (level > 0) o.level = level;
    // A count is 0 when the command was not used, so these flags tell a value the user chose from
    // a default. RunWindow needs that to decide on bot steering and multisampling.
    o.botGiven = play->count("--bot") > 0;
    o.msaaGiven = play->count("--msaa") > 0;
    o.shotBotGiven = shot->count("--bot") > 0;

    // An empty name leaves the default list of bots in place.
    if (!playtestBot.empty()) pt.bots = {playtestBot};
    // The commands handled from here to restore return directly, before the signal handlers are
    // installed, so Ctrl-C stops them in the usual way.
    if (*generate) return RunGenerate(difficulty, genSeed, genOut);
    if (*lint)
    {
        o.command = "lint";
        return RunLint(lintPaths);
    }
    if (*reset)
    {
        o.command = "reset";
        return RunReset(o);
    }
    if (*restore)
    {
        o.command = "restore";
        return RunRestore(o);
    }
    // The commands that play poll for a quit signal, save, and then say which signal ended them.
    InstallQuitSignals();
    // Set by the one command that runs, and replaced at the end if a signal arrived.
    int status = 0;
    if (*playtest)
        status = RunPlaytest(pt);
    else if (*run)
    {
        o.command = "run";
        status = RunHeadless(o);
    }
    else if (*shot)
    {
        o.command = "shot";
        status = RunShot(o);
    }
    else if (*sandbox)
    {
        o.command = "sandbox";
        // Replaces the value set above, which looked only at play and is false for a sandbox.
        o.botGiven = sandbox->count("--bot") > 0;
        // A picture of an element's road shows it ahead, before the runner reaches it.
        o.shotFrame = o.frames > 0 ? o.frames : (o.screen.empty() ? 40 : 30);
        // Headless, an element's run plays to its result; a screen is shown for a second.
        if (o.headless && o.frames <= 0 && !o.screen.empty()) o.frames = 60;
        // shotFrame was settled before the headless default, so the 60 frames given to a headless
        // screen do not move the pictured frame: it stays 30 unless --frames was given.
        status = RunSandbox(o, sandboxElement);
    }
    else
        status = RunWindow(o);
    // Follows the shell's convention for a process ended by a signal: SIGINT is 2, so 130, and
    // SIGTERM is 15, so 143. The signal wins over the command's own status, even a failure.
    return QuitSignalled() ? 128 + QuitSignal() : status;
}
