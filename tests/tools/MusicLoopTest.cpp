// The committed music loops as a player hears them: one per theme, long enough not to nag, never
// clipping, evenly loud, under the effects, and without a click where they wrap.

#include "level/EnvironmentTheme.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One sound file held in memory. Levels are measured against 32767, the largest positive 16-bit
// sample, so quieter clips have more negative decibels.
struct Clip
{
    std::vector<int16_t> samples; // mono
    int rate = 0;
    double Seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
    double RmsDbfs() const
    {
        double energy = 0.0;
        for (int16_t s : samples)
            energy += static_cast<double>(s) * s;
        // A clip that stays at 16384 throughout comes out near -6 dB. Digital silence gives minus
        // infinity.
        return 20.0 * std::log10(std::sqrt(energy / samples.size()) / 32767.0);
    }
    int Peak() const
    {
        int peak = 0;
        // The lowest sample, -32768, has the magnitude 32768, which int16_t cannot hold, so the
        // maximum is kept as an int.
        for (int16_t s : samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
};

// A file that cannot be loaded fails the test here and comes back as a clip with no samples and
// rate 0.
Clip Load(const fs::path& path)
{
    Clip clip;
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wav, &data, &length))
    {
        ADD_FAILURE() << path << ": " << SDL_GetError();
        return clip;
    }
    EXPECT_EQ(wav.format, AUDIO_S16LSB) << path;
    EXPECT_EQ(wav.channels, 1) << path;
    clip.rate = wav.freq;
    // SDL gives the length in bytes, two for each sample. The bytes are copied unconverted, hence
    // the format check above.
    clip.samples.resize(length / 2);
    std::memcpy(clip.samples.data(), data, clip.samples.size() * 2);
    SDL_FreeWAV(data);
    return clip;
}

// These names are also the file names under Music, so a theme added to the enum needs a loop of
// its own.
std::vector<std::string> ThemeNames()
{
    std::vector<std::string> names;
    for (int t = 0; t < ENVIRONMENT_THEME_COUNT; ++t)
        names.push_back(EnvironmentThemeName(static_cast<EnvironmentTheme>(t)));
    return names;
}
} // namespace

TEST(MusicLoopTest, EveryThemeHasALoopOfEightToThirtySecondsThatNeverReachesFullScale)
{
    for (const std::string& theme : ThemeNames())
    {
        SCOPED_TRACE(theme);
        Clip loop = Load(fs::path(SQ_ASSETS_DIR) / "Music" / (theme + ".wav"));
        ASSERT_FALSE(loop.samples.empty());
        EXPECT_GE(loop.Seconds(), 8.0);
        // The limit works out at 30934, so the highest peak that passes is 30933.
        EXPECT_LE(loop.Seconds(), 30.0);
        // Half a decibel of headroom: a resampling device must not clip it either.
        EXPECT_LT(loop.Peak(), static_cast<int>(32767 * std::pow(10.0, -0.5 / 20.0)));
    }
}

TEST(MusicLoopTest, LoopsAreEvenlyLoudAndQuieterThanEveryEffect)
{
    double loudest = -200.0, quietest = 0.0;
    for (const std::string& theme : ThemeNames())
    {
        double rms = Load(fs::path(SQ_ASSETS_DIR) / "Music" / (theme + ".wav")).RmsDbfs();
        loudest = std::max(loudest, rms);
        quietest = std::min(quietest, rms);
    }
    EXPECT_LE(loudest - quietest, 6.0);

    double quietestEffect = 0.0;
    std::string which;
    for (const auto& entry : fs::directory_iterator(fs::path(SQ_ASSETS_DIR) / "Sounds"))
    {
        double rms = Load(entry.path()).RmsDbfs();
        if (rms < quietestEffect) quietestEffect = rms, which = entry.path().filename().string();
    }
    // Without this, a folder with no effects would leave the limit at 0 dB and the comparison
    // below would prove nothing.
    ASSERT_FALSE(which.empty());
    EXPECT_LT(loudest, quietestEffect) << "the loudest loop drowns " << which;
}

TEST(MusicLoopTest, TheStepFromTheLastSampleToTheFirstIsAnOrdinaryStep)
{
    for (const std::string& theme : ThemeNames())
    {
        SCOPED_TRACE(theme);
        Clip loop = Load(fs::path(SQ_ASSETS_DIR) / "Music" / (theme + ".wav"));
        ASSERT_GT(loop.samples.size(), 2u);
        std::vector<int> steps;
        for (size_t i = 1; i < loop.samples.size(); ++i)
            steps.push_back(std::abs(loop.samples[i] - loop.samples[i - 1]));
        std::sort(steps.begin(), steps.end());
        // Of 1000 sorted steps this takes number 990, which leaves nine larger ones: a few sharp
        // attacks in the music do not raise the limit.
        int ordinary = steps[steps.size() * 99 / 100];
        int seam = std::abs(loop.samples.front() - loop.samples.back());
        EXPECT_LE(seam, ordinary) << "a click at the loop point";
    }
}
