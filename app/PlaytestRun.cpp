// `playtest`: plays catalogue levels headless with the bots, all in this process (a fresh game
// session and profile for each run), and reports per level and bot: runs, wins, losses, mean gems,
// mean final size, keys collected and mean run length. `--report DIR` also writes the JSON and a
// chart of the curve over the levels, drawn by gnuplot.

#include "app/GameSession.h"
#include "app/Runners.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "run/Bot.h"
#include "run/CurveCheck.h"
#include "run/RunReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// RunPlaytest goes through levels, then bots, then seeds, and adds the report PlayOne returns for
// each game to one Tally per level and bot. That vector, in level order, feeds the rest: ToJson
// and Summary build one document for standard output and the report folder, DrawChart plots it,
// and CurveCheck gets its wins and runs. RunReport::Current() is shared by the whole process, so
// games run one after another. The scratch folder serves the games as data directory and DrawChart
// as workspace, so it is removed last.
extern char** environ;
namespace fs = std::filesystem;

namespace
{
// Game time advances by this fixed step however fast the machine is. RUN_FRAME_CAP counts frames
// at this rate, 60 * 600 = 36000, so the two must change together.
constexpr float FRAME_SECONDS = 1.0f / 60.0f;
// A run that has not ended after ten minutes of game time is stuck; it counts as lost.
constexpr long RUN_FRAME_CAP = 60L * 600;

// Holds sums over the seeds, not means; wins and losses add up to runs, because each run raises
// exactly one of them.
struct Tally
{
    int level = 0;
    std::string bot;
    int runs = 0;
    int wins = 0;
    int losses = 0;
    double gems = 0.0;
    double size = 0.0;
    int keys = 0;
    double seconds = 0.0;

    // A tally can have no runs when a quit signal cuts the seed loop short, so zero runs give 0.0
    // instead of a division by zero.
    double Mean(double total) const { return runs ? total / runs : 0.0; }
};

// Rounded to `decimals` places; dividing last keeps the printed decimal short.
double Round(double v, int decimals)
{
    // For example, 0.66667 at 3 decimals becomes 666.67, then 667, then 0.667.
    double scale = std::pow(10.0, decimals);
    return std::round(v * scale) / scale;
}

// Sets `error` only when the session cannot start or the run ends with the outcome "error", so the
// caller must pass an empty string. After a failed start the report is a default one.
RunReport PlayOne(int level, const std::string& botKind, uint64_t seed, const fs::path& dataDir,
                  std::string& error)
{
    LaunchOptions o;
    o.command = "playtest";
    o.headless = true;
    o.level = level;
    o.seed = seed;
    o.bot = botKind;
    o.memoryStore = true;
    o.dataDir = dataDir.string();
    GameSession session(o);
    if (!session.Start(true, error)) return RunReport{};
    Bot bot(botKind);
    for (long frame = 0; frame < RUN_FRAME_CAP && !QuitSignalled(); ++frame)
    {
        // The bot acts between BeginFrame and Frame, so the input it gives is in place when the
        // frame runs.
        session.Input().BeginFrame();
        bot.Step(session.World(), session.Input());
        session.Frame(FRAME_SECONDS);
        if (RunReport::Current().finished) break;
    }
    // Copied before Quit, so the result does not depend on what closing this session, or starting
    // the next, does to the shared report.
    RunReport report = RunReport::Current();
    session.Quit();
    // A run stopped by the frame cap or by a signal is no error here; the caller counts it as a
    // loss unless its outcome is "win".
    if (report.outcome == "error") error = "level " + std::to_string(level) + ": " + report.error;
    return report;
}

// ordered_json keeps insertion order, so the fields are written in the order set here. Keys stay a
// sum, while gems, size and seconds become means.
nlohmann::ordered_json ToJson(const Tally& t)
{
    nlohmann::ordered_json j;
    j["level"] = t.level;
    j["bot"] = t.bot;
    j["runs"] = t.runs;
    j["wins"] = t.wins;
    j["losses"] = t.losses;
    j["meanGems"] = Round(t.Mean(t.gems), 1);
    j["meanSize"] = Round(t.Mean(t.size), 3);
    j["keys"] = t.keys;
    j["meanSeconds"] = Round(t.Mean(t.seconds), 1);
    return j;
}

// Per bot: totals, and the share of levels won in bands of twenty levels.
nlohmann::ordered_json Summary(const std::vector<Tally>& tallies, const std::vector<std::string>& bots)
{
    nlohmann::ordered_json summary;
    for (const std::string& bot : bots)
    {
        int runs = 0, wins = 0, losses = 0, keys = 0, levels = 0, levelsAlwaysWon = 0;
        double gems = 0.0, seconds = 0.0;
        std::map<int, std::pair<int, int>> bands; // first level of the band -> wins, runs
        for (const Tally& t : tallies)
        {
            if (t.bot != bot) continue;
            ++levels;
            runs += t.runs;
            wins += t.wins;
            losses += t.losses;
            keys += t.keys;
            gems += t.gems;
            seconds += t.seconds;
            if (t.wins == t.runs) ++levelsAlwaysWon;
            // Integer division finds the band's first level: level 20 gives 19 / 20 * 20 + 1 = 1,
            // and level 21 gives 21. Levels are taken to start at 1.
            auto& band = bands[(t.level - 1) / 20 * 20 + 1];
            band.first += t.wins;
            band.second += t.runs;
        }
        nlohmann::ordered_json s;
        s["levels"] = levels;
        s["runs"] = runs;
        s["wins"] = wins;
        s["losses"] = losses;
        // Pooled over runs rather than averaged over levels, so a level with fewer runs weighs
        // less.
        s["winRate"] = Round(runs ? static_cast<double>(wins) / runs : 0.0, 3);
        s["levelsAlwaysWon"] = levelsAlwaysWon;
        s["meanGems"] = Round(runs ? gems / runs : 0.0, 1);
        s["keys"] = keys;
        s["meanSeconds"] = Round(runs ? seconds / runs : 0.0, 1);
        nlohmann::ordered_json byBand;
        // The label names the full band even when it was only partly played: levels 1 to 30 give
        // "1-20" and "21-40", the second from ten levels.
        for (const auto& [first, wr] : bands)
            byBand[std::to_string(first) + "-" + std::to_string(first + 19)] =
                Round(wr.second ? static_cast<double>(wr.first) / wr.second : 0.0, 3);
        s["winRateByLevels"] = byBand;
        summary[bot] = s;
    }
    return summary;
}

void PrintTable(const std::vector<Tally>& tallies, const nlohmann::ordered_json& summary)
{
    std::printf("%5s  %-7s %4s %4s %6s %9s %8s %4s %8s\n", "level", "bot", "runs", "wins", "losses",
                "meanGems", "meanSize", "keys", "meanSecs");
    int lastLevel = 0;
    for (const Tally& t : tallies)
    {
        // A blank line separates levels; 0 means no row has been printed yet. This relies on
        // tallies of one level being adjacent.
        if (lastLevel && t.level != lastLevel) std::printf("\n");
        lastLevel = t.level;
        std::printf("%5d  %-7s %4d %4d %6d %9.1f %8.3f %4d %8.1f\n", t.level, t.bot.c_str(), t.runs, t.wins,
                    t.losses, t.Mean(t.gems), t.Mean(t.size), t.keys, t.Mean(t.seconds));
    }
    std::printf("\nsummary\n");
    for (const auto& [bot, s] : summary.items())
    {
        // These figures were already rounded by Summary, so the text and the JSON agree: a winRate
        // of 0.667 prints as 66.7 %.
        std::printf("  %-7s %d of %d runs won (%.1f %%), %d of %d levels won on every run, mean gems %.1f, "
                    "mean %.1f s",
                    bot.c_str(), s["wins"].get<int>(), s["runs"].get<int>(),
                    100.0 * s["winRate"].get<double>(), s["levelsAlwaysWon"].get<int>(),
                    s["levels"].get<int>(), s["meanGems"].get<double>(), s["meanSeconds"].get<double>());
        for (const auto& [band, rate] : s["winRateByLevels"].items())
            std::printf(", %s: %.0f %%", band.c_str(), 100.0 * rate.get<double>());
        std::printf("\n");
    }
}

// A path inside a gnuplot single-quoted string: quotes doubled; no line breaks allowed.
bool GnuplotQuoted(const std::string& path, std::string& out)
{
    if (path.find_first_of("\n\r") != std::string::npos) return false;
    // A file named it's.png comes out as 'it''s.png'. On a refused path `out` is left untouched.
    out = "'";
    for (char c : path)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    out += "'";
    return true;
}

// Draws the chart with gnuplot run directly (no shell), data and script in a scratch folder.
bool DrawChart(const std::vector<Tally>& tallies, const std::vector<std::string>& bots, const fs::path& png,
               const fs::path& scratch, std::string& error)
{
    fs::path data = scratch / "curve.dat";
    fs::path script = scratch / "curve.gp";
    {
        // The inner block closes the stream, so the rows are on disk before gnuplot reads them.
        // Column 1 is the level, then come three columns per bot in the order of `bots`, then the
        // two casual ones; the plot commands below count on this layout.
        std::ofstream d(data);
        d << "# level";
        for (const std::string& bot : bots)
            d << " " << bot << "WinRate " << bot << "Gems " << bot << "Seconds";
        d << " casualChapter casualBand\n";
        // The map holds pointers into `tallies`, which must not change while the rows are written.
        std::map<int, std::map<std::string, const Tally*>> byLevel;
        for (const Tally& t : tallies)
            byLevel[t.level][t.bot] = &t;
        // The casual bot's win rate over the chapter of five levels and the band of ten a level
        // belongs to: the curve the catalogue is tuned to, without the scatter of single levels.
        auto casualOver = [&](int level, int span)
        {
            int wins = 0, runs = 0;
            // Level 7 with a span of 5 starts at 6 / 5 * 5 + 1 = 6 and covers 6 to 10; with a span
            // of 10 it covers 1 to 10. Levels that were not played are skipped.
            const int first = (level - 1) / span * span + 1;
            for (int k = first; k < first + span; ++k)
                if (auto row = byLevel.find(k); row != byLevel.end())
                    if (auto it = row->second.find("casual"); it != row->second.end())
                    {
                        wins += it->second->wins;
                        runs += it->second->runs;
                    }
            return runs ? std::to_string(100.0 * wins / runs) : std::string("NaN");
        };
        for (const auto& [level, row] : byLevel)
        {
            d << level;
            for (const std::string& bot : bots)
            {
                // A bot without a tally for this level still fills its three columns, or the later
                // ones would shift. Gnuplot treats NaN as undefined and draws no point.
                auto it = row.find(bot);
                if (it == row.end())
                    d << " NaN NaN NaN";
                else
                    d << " " << 100.0 * it->second->wins / std::max(1, it->second->runs) << " "
                      << it->second->Mean(it->second->gems) << " " << it->second->Mean(it->second->seconds);
            }
            d << " " << casualOver(level, 5) << " " << casualOver(level, 10) << "\n";
        }
    }
    std::string out, in;
    if (!GnuplotQuoted(png.string(), out) || !GnuplotQuoted(data.string(), in))
    {
        error = "the report folder's path cannot be handed to gnuplot";
        return false;
    }
    // Front and back are the lowest and highest level only because the tallies arrive in level
    // order. With no tallies, 1 and 1 still give a valid range of 0.5 to 1.5.
    int first = tallies.empty() ? 1 : tallies.front().level;
    int last = tallies.empty() ? 1 : tallies.back().level;
    {
        std::ofstream g(script);
        g << "set terminal pngcairo size 1200,1100 font 'DejaVu Sans,11'\n"
          << "set output " << out << "\n"
          << "set multiplot layout 3,1 title 'Playtest: the difficulty curve over the levels'\n"
          << "set grid\nset key outside right top\nset xlabel 'level'\n"
          << "set xrange [" << first - 0.5 << ":" << last + 0.5 << "]\nset xtics "
          << (last - first >= 20 ? 5 : 1) << "\nset offsets 0, 0, graph 0.06, 0\n"
          << "set ylabel 'win rate (%)'\nset yrange [-5:105]\n";
        const bool casual = std::find(bots.begin(), bots.end(), "casual") != bots.end();
        // `offset` picks the value within a bot's three columns: 0 win rate, 1 gems, 2 seconds.
        // The second bot's gems are in column 2 + 3 * 1 + 1 = 6.
        auto plot = [&](int offset, const char* style, bool withCurve)
        {
            g << "plot ";
            for (size_t b = 0; b < bots.size(); ++b)
                g << (b ? ", " : "") << in << " using 1:" << 2 + 3 * b + offset << " with " << style
                  << " lw 2 title '" << bots[b] << "'";
            // The casual curve smoothed, per chapter of five and per band of ten levels (steps
            // drawn from each stretch's first level).
            const size_t col = 2 + 3 * bots.size();
            // With three bots the casual columns are 11 and 12. Moving x back by half a level puts
            // each step between levels, so the stretch from level 11 begins at 10.5.
            if (withCurve && casual)
                g << ", " << in << " using ($1-0.5):" << col
                  << " with steps dt 2 lw 2 lc rgb '#207050' title 'casual, per 5 levels', " << in
                  << " using ($1-0.5):" << col + 1
                  << " with steps lw 3 lc rgb '#d06000' title 'casual, per 10 levels'";
            g << "\n";
        };
        plot(0, "linespoints pt 7 ps 0.6", true);
        g << "set ylabel 'mean gems'\nset yrange [0:*]\n";
        plot(1, "linespoints pt 7 ps 0.6", false);
        g << "set ylabel 'mean run length (s)'\nset yrange [0:*]\n";
        plot(2, "linespoints pt 7 ps 0.6", false);
        g << "unset multiplot\n";
    }
    // argv needs writable pointers, so the path is kept in a named string that outlives the spawn.
    // With no shell involved, spaces in it need no quoting.
    std::string scriptArg = script.string();
    char* argv[] = {const_cast<char*>("gnuplot"), scriptArg.data(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Anything gnuplot prints to standard output is dropped, so it cannot mix with the JSON
    // document there; its standard error stays visible.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Returns the error number itself instead of setting errno. A missing program may also show up
    // only as a child that exits with 127, which the status test below catches.
    int rc = posix_spawnp(&pid, "gnuplot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        error = "gnuplot could not be started (install gnuplot-nox): the chart was not drawn";
        return false;
    }
    int status = 0;
    // Waiting reaps the child and keeps the scratch files in place until gnuplot is done with
    // them.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(png))
    {
        error = "gnuplot failed: the chart was not drawn";
        return false;
    }
    return true;
}
} // namespace

int RunPlaytest(const PlaytestOptions& options)
{
    std::error_code ec;
    // The process id keeps playtests running at the same time in separate folders.
    fs::path scratch = fs::temp_directory_path() / ("squishlane-playtest-" + std::to_string(::getpid()));
    fs::create_directories(scratch, ec);
    if (ec)
    {
        std::cerr << "squishlane: cannot create a scratch folder: " << ec.message() << "\n";
        return 1;
    }
    // The bots' runs would otherwise fill standard error with every run's start-up lines.
    sq::Log::SetEnabled(false);
    std::vector<Tally> tallies;
    // Both ends count: levels 1 to 60 with three bots and one seed make 180 runs.
    const int levels = options.lastLevel - options.firstLevel + 1;
    const int total = levels * static_cast<int>(options.bots.size()) * options.seeds;
    int done = 0;
    int status = 0;
    // A quit signal ends the playing, not the function: the runs played so far are still tallied
    // and reported.
    for (int level = options.firstLevel; level <= options.lastLevel && !QuitSignalled(); ++level)
        for (const std::string& bot : options.bots)
        {
            Tally t;
            t.level = level;
            t.bot = bot;
            // Every level and bot gets the same seeds, 1 up to options.seeds, so bots are compared
            // on equal terms.
            for (int seed = 1; seed <= options.seeds && !QuitSignalled(); ++seed)
            {
                // The carriage return redraws one progress line, and the trailing spaces cover
                // remains of a longer one. Standard error leaves standard output to the results.
                std::fprintf(stderr, "\rplaytest: level %d (%d of %d), %s, seed %d of %d   ", level,
                             level - options.firstLevel + 1, levels, bot.c_str(), seed, options.seeds);
                std::fflush(stderr);
                std::string error;
                RunReport r = PlayOne(level, bot, static_cast<uint64_t>(seed), scratch, error);
                ++done;
                if (!error.empty())
                {
                    std::fprintf(stderr, "\n");
                    std::cerr << "squishlane: " << error << "\n";
                    status = 1;
                }
                // A run that failed to start is counted too, as a loss, and playing goes on with
                // exit status 1 remembered.
                ++t.runs;
                if (r.outcome == "win")
                    ++t.wins;
                else
                    ++t.losses;
                t.gems += r.earnedGem;
                t.size += r.size;
                // A negative count adds nothing to the total.
                t.keys += std::max(0, r.keysCollected);
                t.seconds += r.seconds;
            }
            tallies.push_back(t);
        }
    std::fprintf(stderr, "\rplaytest: %d of %d runs played%30s\n", done, total, "");

    nlohmann::ordered_json doc;
    doc["levels"] = nlohmann::ordered_json::array();
    for (const Tally& t : tallies)
        doc["levels"].push_back(ToJson(t));
    doc["summary"] = Summary(tallies, options.bots);
    if (options.json)
        std::cout << doc.dump() << std::endl;
    else
        PrintTable(tallies, doc["summary"]);

    if (!options.reportDir.empty())
    {
        fs::path dir(options.reportDir);
        fs::create_directories(dir, ec);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is looked for.
        std::ofstream(dir / "playtest.json") << doc.dump(2) << "\n";
        std::string error;
        if (!fs::exists(dir / "playtest.json"))
        {
            std::cerr << "squishlane: cannot write " << (dir / "playtest.json").string() << "\n";
            status = 1;
        }
        else if (!DrawChart(tallies, options.bots, dir / "playtest.png", scratch, error))
        {
            std::cerr << "squishlane: " << error << "\n";
            status = 1;
        }
    }
    if (options.check)
    {
        CurveCheck::Results results;
        // Only wins and runs are passed on, keyed by bot and then level.
        for (const Tally& t : tallies)
            results[t.bot][t.level] = {t.wins, t.runs};
        // Beside a JSON document on standard output the verdict goes to standard error.
        FILE* out = options.json ? stderr : stdout;
        std::fprintf(out, "\ncurve check (%d seeds)\n", options.seeds);
        for (const auto& [bot, levels] : results)
            std::fprintf(out, "  %-7s wins per level %s\n", bot.c_str(),
                         CurveCheck::WinString(levels).c_str());
        for (const CurveCheck::Rule& rule : CurveCheck::Evaluate(results))
        {
            std::fprintf(out, "  %s  %s (%s)\n", rule.pass ? "pass" : "FAIL", rule.name.c_str(),
                         rule.detail.c_str());
            // A broken rule gives the same exit status as a failed run, 1.
            if (!rule.pass && status == 0) status = 1;
        }
    }
    // A failure to remove the folder goes into `ec` and leaves the exit status alone.
    fs::remove_all(scratch, ec);
    return status;
}
