/*
 * Mixes sounds in a Buffer of doubles and turns the result into 16-bit samples. AddVoice and
 * AddBell add to what the buffer already holds, so notes may overlap, and they clip at its end, so
 * the caller sizes it first. Render comes last and scales to the peak, so only the relative levels
 * of the mixed parts matter. Noise and SvFilter carry state from call to call, so samples must be
 * drawn and filtered in time order.
 */
#include "tools/sfxsynth/Synth.h"

#include <algorithm>
#include <cmath>

namespace sfxsynth
{
uint32_t Noise::NextBits()
{
    // A zero state would stay zero through all three shifts, which is why the constructor replaces
    // a zero seed.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

SvFilter::Out SvFilter::Process(double in, double cutoffHz, double q)
{
    // The tangent below grows without bound towards half the sample rate, so the cutoff stops at
    // 19845 Hz.
    double fc = std::clamp(cutoffHz, 10.0, SAMPLE_RATE_HZ * 0.45);
    double g = std::tan(PI * fc / SAMPLE_RATE_HZ);
    double k = 1.0 / std::max(q, 0.05);
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = in - m_ic2;
    double v1 = a1 * m_ic1 + a2 * v3;
    double v2 = m_ic2 + a2 * m_ic1 + a3 * v3;
    m_ic1 = 2.0 * v1 - m_ic1;
    m_ic2 = 2.0 * v2 - m_ic2;
    return {v2, v1, in - k * v1 - v2};
}

size_t Samples(double seconds)
{
    return static_cast<size_t>(std::lround(seconds * SAMPLE_RATE_HZ));
}
double Seconds(size_t sample)
{
    return static_cast<double>(sample) / SAMPLE_RATE_HZ;
}

double AttackDecay(double t, double attackSeconds, double decaySeconds)
{
    if (t < 0.0) return 0.0;
    return (1.0 - std::exp(-t / attackSeconds)) * std::exp(-t / decaySeconds);
}

double Glide(double t, double from, double to, double seconds)
{
    if (t >= seconds) return to;
    // Equal times give equal pitch ratios: 300 to 4200 Hz passes about 1122 Hz halfway. Both ends
    // must be above zero.
    return from * std::pow(to / from, std::max(t, 0.0) / seconds);
}

void AddVoice(Buffer& out, double startSeconds, double lengthSeconds,
              const std::function<double(double)>& freqHz, const std::function<double(double)>& amp,
              const std::vector<double>& harmonics)
{
    size_t start = Samples(startSeconds);
    size_t end = std::min(out.size(), start + Samples(lengthSeconds));
    double phase = 0.0;
    for (size_t i = start; i < end; ++i)
    {
        double t = Seconds(i - start);
        double f = freqHz(t);
        double a = amp(t);
        double s = 0.0;
        for (size_t h = 0; h < harmonics.size(); ++h)
            if (f * (h + 1) < SAMPLE_RATE_HZ * 0.45) // no partial above the band folds back down
                s += harmonics[h] * std::sin(phase * (h + 1));
        out[i] += a * s;
        // Summing the phase step by step keeps the wave continuous while the frequency moves.
        phase += 2.0 * PI * f / SAMPLE_RATE_HZ;
        // Harmonics are whole multiples of the phase, so dropping full turns changes none of them.
        if (phase > 2.0 * PI * 64.0) phase = std::fmod(phase, 2.0 * PI);
    }
}

void AddBell(Buffer& out, double startSeconds, double freqHz, double level,
             const std::vector<Partial>& partials)
{
    size_t start = Samples(startSeconds);
    for (const Partial& p : partials)
    {
        double f = freqHz * p.ratio;
        if (f >= SAMPLE_RATE_HZ * 0.45) continue;
        for (size_t i = start; i < out.size(); ++i)
        {
            double t = Seconds(i - start);
            out[i] += level * p.level * AttackDecay(t, 0.0015, p.decaySeconds) * std::sin(2.0 * PI * f * t);
        }
    }
}

std::vector<int16_t> Render(Buffer signal, const Finish& finish)
{
    if (signal.empty()) return {};
    // The mean goes before the fades; subtracting it afterwards would lift the silent ends off
    // zero.
    double mean = 0.0;
    for (double s : signal)
        mean += s;
    mean /= static_cast<double>(signal.size());
    for (double& s : signal)
        s -= mean;

    size_t fadeIn = std::min(signal.size(), Samples(finish.fadeInSeconds));
    for (size_t i = 0; i < fadeIn; ++i)
        signal[i] *= 0.5 - 0.5 * std::cos(PI * static_cast<double>(i) / fadeIn);
    size_t fadeOut = std::min(signal.size(), Samples(finish.fadeOutSeconds));
    for (size_t i = 0; i < fadeOut; ++i)
        signal[signal.size() - 1 - i] *= 0.5 - 0.5 * std::cos(PI * static_cast<double>(i) / fadeOut);

    double peak = 0.0;
    for (double s : signal)
        peak = std::max(peak, std::abs(s));
    // At -2 dBFS the peak lands near 26028. A silent signal gets gain 0, avoiding a division by
    // zero.
    double gain = peak > 0.0 ? std::pow(10.0, finish.peakDbfs / 20.0) * 32767.0 / peak : 0.0;
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::clamp(std::lround(signal[i] * gain), -32767L, 32767L));
    return pcm;
}
} // namespace sfxsynth
