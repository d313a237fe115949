// sfxsynth: renders the game's sound effects and music loops into WAV files (default
// assets/Sounds/ and assets/Music/). The output depends only on this code, so the committed clips
// can be rebuilt byte for byte.

#include "tools/sfxsynth/MusicRecipes.h"
#include "tools/sfxsynth/SfxRecipes.h"
#include "tools/sfxsynth/Synth.h"
#include "tools/sfxsynth/WavWriter.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <system_error>

// Exit status 2 stands for bad arguments or an unknown key, 1 for a directory or file that cannot
// be written. A failure stops the run, and clips written before it stay on disk.
int main(int argc, char** argv)
{
    using namespace sfxsynth;
    CLI::App app{"Renders the game's sound effects (16-bit mono 44.1 kHz) and music loops (16-bit mono "
                 "22.05 kHz) as WAV files."};
    std::string outDir = "assets/Sounds";
    std::string musicDir = "assets/Music";
    std::vector<std::string> only;
    bool list = false;
    app.add_option("--out", outDir, "Directory for the effects (created if missing)");
    app.add_option("--music-out", musicDir, "Directory for the music loops (created if missing)");
    app.add_option("--only", only, "Render just these keys");
    app.add_flag("--list", list, "List the keys and what each sound is for, then exit");
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        return app.exit(e);
    }
    catch (const CLI::ParseError& e)
    {
        fmt::print(stderr, "sfxsynth: {}\n", e.what());
        return 2;
    }

    // Effects and loops alike: a key, what it is for, where it goes and how it is made.
    struct Job
    {
        std::string key, description, dir;
        int rate;
        // A plain function pointer, called only when the job's turn comes, so --list and a wrong
        // key cost no synthesis.
        std::vector<int16_t> (*render)();
    };
    std::vector<Job> jobs;
    for (const SfxRecipe& r : AllRecipes())
        jobs.push_back({r.key, r.description, outDir, SAMPLE_RATE_HZ, r.render});
    for (const MusicRecipe& r : AllMusic())
        jobs.push_back({r.key, r.description, musicDir, MUSIC_RATE_HZ, r.render});
    // Comes before the key check, so --list works even beside an unknown --only key.
    if (list)
    {
        for (const Job& j : jobs)
            fmt::print("{:<12} {}\n", j.key, j.description);
        return 0;
    }
    // Every requested key is checked before the first clip is rendered, so a typo leaves the
    // output untouched.
    for (const std::string& key : only)
        if (std::none_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.key == key; }))
        {
            fmt::print(stderr, "sfxsynth: unknown key '{}' (see --list)\n", key);
            return 2;
        }

    for (const Job& j : jobs)
    {
        // An empty list selects every job.
        if (!only.empty() && std::find(only.begin(), only.end(), j.key) == only.end()) continue;
        std::error_code ec;
        // An existing directory is no error here, so the call can be repeated for each job; a
        // directory that no selected job needs is not created.
        std::filesystem::create_directories(j.dir, ec);
        if (ec)
        {
            fmt::print(stderr, "sfxsynth: cannot create '{}': {}\n", j.dir, ec.message());
            return 1;
        }
        std::vector<int16_t> samples = j.render();
        std::string path = (std::filesystem::path(j.dir) / (j.key + ".wav")).string();
        if (!WriteWav(path, samples, j.rate))
        {
            fmt::print(stderr, "sfxsynth: cannot write '{}'\n", path);
            return 1;
        }
        int peak = 0;
        double energy = 0.0;
        for (int16_t s : samples)
        {
            // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            energy += static_cast<double>(s) * s;
        }
        // Without samples the mean would be 0 / 0, so silence is reported instead.
        double rms = samples.empty() ? 0.0 : std::sqrt(energy / samples.size());
        // Level relative to 32767: 16384 gives about -6.02 dB. Zero has no finite logarithm and is
        // shown as -200.
        auto dbfs = [](double v) { return v > 0.0 ? 20.0 * std::log10(v / 32767.0) : -200.0; };
        fmt::print("{:<12} {:6.3f} s  peak {:6.2f} dBFS  rms {:6.2f} dBFS  {}\n", j.key,
                   static_cast<double>(samples.size()) / j.rate, dbfs(peak), dbfs(rms), path);
    }
    return 0;
}
