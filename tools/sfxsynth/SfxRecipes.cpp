#include "tools/sfxsynth/SfxRecipes.h"

#include "tools/sfxsynth/Synth.h"

#include <cmath>

namespace sfxsynth
{
namespace
{
// Note frequencies (equal temperament, A4 = 440 Hz).
constexpr double E4 = 329.63, F4 = 349.23, FS4 = 369.99, G4 = 392.00;
constexpr double C6 = 1046.50, E6 = 1318.51, G6 = 1567.98, B6 = 1975.53, C7 = 2093.00, E7 = 2637.02,
                 B7 = 3951.07;

// A glassy bell: strong fundamental, a little octave and an inharmonic shimmer that dies first.
const std::vector<Partial> CHIME = {
    {1.0, 1.0, 0.22}, {2.0, 0.35, 0.12}, {3.0, 0.12, 0.07}, {4.16, 0.06, 0.04}};

// Rising whoosh into a four-note major arpeggio: a boost kicks in, a result is shown.
std::vector<int16_t> SpeedBoost()
{
    Buffer out(Samples(1.1), 0.0);
    Noise noise(15);
    SvFilter band;
    for (size_t i = 0; i < Samples(0.8); ++i)
    {
        double t = Seconds(i);
        double swell = std::pow(std::sin(PI * t / 0.8), 2.0);
        out[i] += 0.55 * swell * band.Process(noise.Bipolar(), Glide(t, 300.0, 4200.0, 0.7), 2.2).band;
    }
    const double notes[] = {C6, E6, G6, C7};
    for (int n = 0; n < 4; ++n)
        AddBell(out, 0.32 + 0.1 * n, notes[n], 0.32, CHIME);
    return Render(out, {.peakDbfs = -2.0, .fadeInSeconds = 0.01, .fadeOutSeconds = 0.12});
}

// Three soft bubbles, each gliding upwards and a little higher than the last: the blob swells.
std::vector<int16_t> BlobGrows()
{
    Buffer out(Samples(0.4), 0.0);
    const double base[] = {380.0, 520.0, 700.0};
    const double level[] = {0.9, 0.75, 0.6};
    for (int b = 0; b < 3; ++b)
    {
        double f0 = base[b];
        double a = level[b];
        AddVoice(
            out, 0.08 * b, 0.16, [f0](double t) { return f0 * (1.0 + 0.8 * (1.0 - std::exp(-t / 0.03))); },
            [a](double t) { return a * AttackDecay(t, 0.004, 0.045); }, {1.0, 0.12});
    }
    return Render(out, {.peakDbfs = -2.5});
}

// Four falling notes, the last one drooping with vibrato; a filter "wah" on each note.
std::vector<int16_t> RunLost()
{
    Buffer out(Samples(1.15), 0.0);
    struct Note
    {
        double start, length, freq, droop;
    };
    const Note notes[] = {
        {0.0, 0.24, G4, 1.0}, {0.26, 0.24, FS4, 1.0}, {0.52, 0.24, F4, 1.0}, {0.78, 0.37, E4, 0.9}};
    for (const Note& n : notes)
    {
        Buffer voice(out.size(), 0.0);
        bool last = n.droop != 1.0;
        AddVoice(
            voice, n.start, n.length,
            [n, last](double t)
            {
                double f = Glide(t, n.freq, n.freq * n.droop, n.length);
                return last ? f * (1.0 + 0.015 * std::sin(2.0 * PI * 5.5 * t) * std::min(1.0, t / 0.1)) : f;
            },
            [n, last](double t)
            {
                double attack = std::min(1.0, t / 0.02);
                // The last note lets go slowly, like a sigh.
                double release = std::min(1.0, (n.length - t) / (last ? 0.25 : 0.06));
                return attack * std::max(release, 0.0);
            },
            {1.0, 0.5, 0.33, 0.25, 0.2, 0.16, 0.12, 0.1});
        SvFilter wah;
        size_t start = Samples(n.start);
        for (size_t i = start; i < voice.size(); ++i)
        {
            double t = Seconds(i - start);
            double cutoff = 500.0 + 1300.0 * std::sin(PI * std::min(t / n.length, 1.0));
            out[i] += wah.Process(voice[i], cutoff, 1.4).low;
        }
    }
    return Render(out, {.peakDbfs = -2.0, .fadeOutSeconds = 0.05});
}

// Two bright bell notes a fifth apart: a key is collected.
std::vector<int16_t> KeyCollected()
{
    Buffer out(Samples(0.55), 0.0);
    const std::vector<Partial> bright = {
        {1.0, 1.0, 0.16}, {2.0, 0.45, 0.1}, {3.0, 0.2, 0.06}, {5.4, 0.05, 0.03}};
    AddBell(out, 0.0, E6, 0.8, bright);
    AddBell(out, 0.09, B6, 1.0, bright);
    return Render(out, {.peakDbfs = -2.5, .fadeOutSeconds = 0.05});
}

// Air rushing past: two noise bands sweeping up and settling, with a faint rising tone.
std::vector<int16_t> AirySweep()
{
    Buffer out(Samples(1.0), 0.0);
    Noise noise(46);
    SvFilter lowBand, highBand, soften;
    for (size_t i = 0; i < out.size(); ++i)
    {
        double t = Seconds(i);
        double centre = t < 0.5 ? Glide(t, 300.0, 2500.0, 0.5) : Glide(t - 0.5, 2500.0, 800.0, 0.5);
        double swell =
            std::pow(std::sin(PI * t / 1.0), 1.5) * (0.6 + 0.4 * std::exp(-std::pow((t - 0.45) / 0.2, 2)));
        double n = noise.Bipolar();
        double air =
            0.6 * lowBand.Process(n, centre, 1.6).band + 0.22 * highBand.Process(n, centre * 1.8, 2.5).band;
        out[i] += swell * soften.Process(air, 6000.0, 0.7).low;
    }
    AddVoice(
        out, 0.0, 1.0, [](double t) { return Glide(t, 220.0, 660.0, 0.6); },
        [](double t) { return 0.05 * std::pow(std::sin(PI * t), 2.0); }, {1.0, 0.2});
    return Render(out, {.peakDbfs = -3.0, .fadeInSeconds = 0.01, .fadeOutSeconds = 0.05});
}

// A spring: the pitch leaps up and wobbles as the wobble dies away.
std::vector<int16_t> Jump()
{
    Buffer out(Samples(0.35), 0.0);
    AddVoice(
        out, 0.0, 0.35,
        [](double t)
        {
            double base = 200.0 + 240.0 * (1.0 - std::exp(-t / 0.05));
            return base * (1.0 + 0.12 * std::sin(2.0 * PI * 18.0 * t) * std::exp(-t / 0.12));
        },
        [](double t) { return AttackDecay(t, 0.004, 0.11); }, {1.0, 0.3, 0.1});
    return Render(out, {.peakDbfs = -2.0});
}

// A high double ping with a few seeded sparkle grains above it.
std::vector<int16_t> Gem()
{
    Buffer out(Samples(0.4), 0.0);
    AddBell(out, 0.0, E7, 0.7, {{1.0, 1.0, 0.12}, {2.0, 0.3, 0.06}});
    AddBell(out, 0.035, B7, 0.5, {{1.0, 1.0, 0.09}});
    Noise noise(4242);
    for (int g = 0; g < 6; ++g)
    {
        double start = noise.Range(0.02, 0.2);
        double f = noise.Range(5000.0, 8000.0);
        AddVoice(
            out, start, 0.025, [f](double) { return f; },
            [](double t) { return 0.12 * std::pow(std::sin(PI * t / 0.025), 2.0); });
    }
    return Render(out, {.peakDbfs = -3.0});
}

// A low thump with a wet, darkening splat of noise: something heavy hits the blob.
std::vector<int16_t> Hit()
{
    Buffer out(Samples(0.3), 0.0);
    AddVoice(
        out, 0.0, 0.3, [](double t) { return 75.0 + 105.0 * std::exp(-t / 0.03); },
        [](double t) { return AttackDecay(t, 0.002, 0.09); }, {1.0, 0.25});
    Noise noise(101);
    SvFilter body, squelch;
    for (size_t i = 0; i < out.size(); ++i)
    {
        double t = Seconds(i);
        double n = noise.Bipolar();
        out[i] += 0.7 * AttackDecay(t, 0.002, 0.05) * body.Process(n, Glide(t, 900.0, 250.0, 0.15), 0.8).low;
        out[i] += 0.45 * AttackDecay(t, 0.001, 0.025) *
                  squelch.Process(n, Glide(t, 1800.0, 1100.0, 0.05), 3.0).band;
    }
    return Render(out, {.peakDbfs = -1.5, .fadeInSeconds = 0.0015});
}

// A punch: a short thump under crunchy held noise, driven into soft saturation.
std::vector<int16_t> Punch()
{
    Buffer out(Samples(0.28), 0.0);
    AddVoice(
        out, 0.0, 0.28, [](double t) { return 90.0 + 90.0 * std::exp(-t / 0.025); },
        [](double t) { return AttackDecay(t, 0.0015, 0.07); });
    Noise noise(77);
    SvFilter crunch;
    double held = 0.0;
    int hold = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // Sample-and-hold over a few samples gives the noise its gritty, broken texture.
        if (hold-- <= 0)
        {
            held = noise.Bipolar();
            hold = 1 + static_cast<int>(noise.NextBits() % 6);
        }
        double t = Seconds(i);
        out[i] += 0.8 * AttackDecay(t, 0.001, 0.06) * crunch.Process(held, 2500.0, 0.8).band;
    }
    for (double& s : out)
        s = std::tanh(2.5 * s);
    return Render(out, {.peakDbfs = -1.5, .fadeInSeconds = 0.0015});
}
} // namespace

const std::vector<SfxRecipe>& AllRecipes()
{
    static const std::vector<SfxRecipe> recipes = {
        {"DM-CGS-15", "speed boost / result shown: rising whoosh-chime", SpeedBoost},
        {"DM-CGS-32", "blob grows: soft bubbly pop-up", BlobGrows},
        {"DM-CGS-44", "run lost: descending sad tone", RunLost},
        {"DM-CGS-45", "key collected: bright two-note jingle", KeyCollected},
        {"DM-CGS-46", "flight or finish section starts: airy sweep", AirySweep},
        {"DM-CGS-47", "jump: short springy boing", Jump},
        {"gem", "gem collected: sparkly high ping", Gem},
        {"hit-01", "obstacle hits: dull thud and splat", Hit},
        {"punch", "block breaks: crunchy punch", Punch},
    };
    return recipes;
}
} // namespace sfxsynth
