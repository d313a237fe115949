#pragma once
// The few signal pieces the effect recipes are made of: a seeded noise source, a state-variable
// filter that can sweep per sample, envelopes, and the finishing pass (fades, peak level, 16 bit).
// Everything is deterministic: no clock, no global random state, fixed seeds.

#include <cstdint>
#include <functional>
#include <vector>

namespace sfxsynth
{
constexpr int SAMPLE_RATE_HZ = 44100;
constexpr double PI = 3.14159265358979323846;

using Buffer = std::vector<double>;

// xorshift32: the same sequence on every machine, unlike the standard distributions.
class Noise
{
public:
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    uint32_t NextBits();
    double Uniform01() { return (NextBits() >> 8) * (1.0 / 16777216.0); }
    double Bipolar() { return Uniform01() * 2.0 - 1.0; }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform01(); }

private:
    uint32_t m_state;
};

// Zero-delay-feedback state-variable filter: stays stable while its cutoff moves every sample.
class SvFilter
{
public:
    struct Out
    {
        double low, band, high;
    };
    Out Process(double in, double cutoffHz, double q);

private:
    double m_ic1 = 0.0, m_ic2 = 0.0;
};

size_t Samples(double seconds);
double Seconds(size_t sample);

// (1 - e^(-t/attack)) * e^(-t/decay): a soft onset and an exponential tail.
double AttackDecay(double t, double attackSeconds, double decaySeconds);
// Exponential glide from `from` to `to` over `seconds`, then holds `to`.
double Glide(double t, double from, double to, double seconds);

// Adds a sine-like voice starting at `startSeconds`: frequency and amplitude are functions of the
// time since the voice started; `harmonics` are the relative amplitudes of partials 1, 2, 3...
void AddVoice(Buffer& out, double startSeconds, double lengthSeconds,
              const std::function<double(double)>& freqHz, const std::function<double(double)>& amp,
              const std::vector<double>& harmonics = {1.0});

// A struck-bell note: partials with their own ratios, levels and decays.
struct Partial
{
    double ratio, level, decaySeconds;
};
void AddBell(Buffer& out, double startSeconds, double freqHz, double level,
             const std::vector<Partial>& partials);

struct Finish
{
    double peakDbfs = -2.0; // final peak level
    double fadeInSeconds = 0.002;
    double fadeOutSeconds = 0.02;
};
// Fades both ends (raised cosine), removes DC, scales to the peak and rounds to 16 bit.
std::vector<int16_t> Render(Buffer signal, const Finish& finish);
} // namespace sfxsynth
