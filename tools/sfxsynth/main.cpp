// sfxsynth: renders the game's sound effects into WAV files (default assets/Sounds/). The output
// depends only on this code, so the committed clips can be rebuilt byte for byte.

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

int main(int argc, char** argv)
{
    using namespace sfxsynth;
    CLI::App app{"Renders the game's sound effects as 16-bit mono 44.1 kHz WAV files."};
    std::string outDir = "assets/Sounds";
    std::vector<std::string> only;
    bool list = false;
    app.add_option("--out", outDir, "Directory for the WAV files (created if missing)");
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

    const auto& recipes = AllRecipes();
    if (list)
    {
        for (const SfxRecipe& r : recipes)
            fmt::print("{:<10} {}\n", r.key, r.description);
        return 0;
    }
    for (const std::string& key : only)
        if (std::none_of(recipes.begin(), recipes.end(), [&](const SfxRecipe& r) { return r.key == key; }))
        {
            fmt::print(stderr, "sfxsynth: unknown key '{}' (see --list)\n", key);
            return 2;
        }

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec)
    {
        fmt::print(stderr, "sfxsynth: cannot create '{}': {}\n", outDir, ec.message());
        return 1;
    }
    for (const SfxRecipe& r : recipes)
    {
        if (!only.empty() && std::find(only.begin(), only.end(), r.key) == only.end()) continue;
        std::vector<int16_t> samples = r.render();
        std::string path = (std::filesystem::path(outDir) / (r.key + ".wav")).string();
        if (!WriteWav(path, samples, SAMPLE_RATE_HZ))
        {
            fmt::print(stderr, "sfxsynth: cannot write '{}'\n", path);
            return 1;
        }
        int peak = 0;
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        fmt::print("{:<10} {:5.3f} s  peak {:6.2f} dBFS  {}\n", r.key, Seconds(samples.size()),
                   peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -200.0, path);
    }
    return 0;
}
