#include "tools/sfxsynth/MusicRecipes.h"

#include "tools/sfxsynth/Synth.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace sfxsynth
{
namespace
{
double Midi(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// One layer of a loop: a circular buffer of a whole number of bars.
class Loop
{
public:
    Loop(double bpm, int bars, int beatsPerBar = 4)
        : m_beatSeconds(60.0 / bpm),
          m_buffer(static_cast<size_t>(std::lround(bars * beatsPerBar * 60.0 / bpm * MUSIC_RATE_HZ)), 0.0)
    {
    }
    double BeatSeconds() const { return m_beatSeconds; }
    size_t Size() const { return m_buffer.size(); }
    Buffer& Data() { return m_buffer; }

    // Adds `voice(t)` for `seconds` from beat `startBeat`; what runs past the end wraps to the
    // start. The voice is called in time order, so it may keep state (filters, noise).
    void Add(double startBeat, double seconds, const std::function<double(double)>& voice)
    {
        const size_t n = m_buffer.size();
        const size_t start = static_cast<size_t>(std::lround(startBeat * m_beatSeconds * MUSIC_RATE_HZ)) % n;
        const size_t length = std::min(n, static_cast<size_t>(std::lround(seconds * MUSIC_RATE_HZ)));
        for (size_t i = 0; i < length; ++i)
            m_buffer[(start + i) % n] += voice(static_cast<double>(i) / MUSIC_RATE_HZ);
    }

    // Echoes that wrap like the notes: the loop sounds as it would in its second time round.
    void Echo(double delayBeats, double feedback, int repeats, double level)
    {
        const size_t n = m_buffer.size();
        const size_t delay = static_cast<size_t>(std::lround(delayBeats * m_beatSeconds * MUSIC_RATE_HZ)) % n;
        Buffer dry = m_buffer;
        double gain = level;
        for (int k = 1; k <= repeats; ++k, gain *= feedback)
            for (size_t i = 0; i < n; ++i)
                m_buffer[i] += gain * dry[(i + n - (delay * k) % n) % n];
    }

    void MixInto(Buffer& out, double gain) const
    {
        for (size_t i = 0; i < out.size() && i < m_buffer.size(); ++i)
            out[i] += gain * m_buffer[i];
    }

private:
    double m_beatSeconds;
    Buffer m_buffer;
};

double Sine(double freq, double t)
{
    return std::sin(2.0 * PI * freq * t);
}

// Partials above the band would fold back down.
bool Audible(double freq)
{
    return freq < MUSIC_RATE_HZ * 0.45;
}

double Attack(double t, double seconds)
{
    return t < seconds ? t / seconds : 1.0;
}

// Soft edge at the end of a note of `length` seconds.
double Release(double t, double length, double seconds)
{
    return std::clamp((length - t) / seconds, 0.0, 1.0);
}

// A plucked string: bright at first, the upper partials dying sooner.
std::function<double(double)> Pluck(double freq, double level, double decay, int partials = 6)
{
    return [=](double t)
    {
        double s = 0.0;
        for (int h = 1; h <= partials; ++h)
            if (Audible(freq * h))
                s += std::pow(h, -1.4) * std::exp(-t * (1.0 + 0.7 * (h - 1)) / decay) * Sine(freq * h, t);
        return level * Attack(t, 0.003) * s;
    };
}

// A held chord tone: two slightly detuned saw-like voices, slow in and out.
std::function<double(double)> Pad(double freq, double level, double length, double attack = 0.35,
                                  double release = 0.5)
{
    return [=](double t)
    {
        double s = 0.0;
        for (int h = 1; h <= 5; ++h)
            if (Audible(freq * h * 1.004))
                s += (1.0 / h) * (Sine(freq * h * 0.997, t) + Sine(freq * h * 1.003, t + 0.013));
        return level * 0.5 * Attack(t, attack) * Release(t, length, release) * s;
    };
}

// A round bass note with a little bite at the start.
std::function<double(double)> Bass(double freq, double level, double length)
{
    return [=](double t)
    {
        double env = Attack(t, 0.006) * (0.6 + 0.4 * std::exp(-t / 0.12)) * Release(t, length, 0.04);
        return level * env * (Sine(freq, t) + 0.3 * Sine(freq * 2, t) + 0.08 * Sine(freq * 3, t));
    };
}

// A struck bell: inharmonic partials that ring on.
std::function<double(double)> Bell(double freq, double level, double decay)
{
    struct P
    {
        double ratio, level, decay;
    };
    static const P parts[] = {{1.0, 1.0, 1.0}, {2.0, 0.35, 0.6}, {2.76, 0.22, 0.4}, {5.4, 0.08, 0.2}};
    return [=](double t)
    {
        double s = 0.0;
        for (const P& p : parts)
            if (Audible(freq * p.ratio))
                s += p.level * std::exp(-t / (decay * p.decay)) * Sine(freq * p.ratio, t);
        return level * Attack(t, 0.002) * s;
    };
}

// A wooden bar: the fundamental and a quickly dying fourth partial.
std::function<double(double)> Marimba(double freq, double level)
{
    return [=](double t)
    {
        double s = std::exp(-t / 0.32) * Sine(freq, t);
        if (Audible(freq * 4.0)) s += 0.35 * std::exp(-t / 0.04) * Sine(freq * 4.0, t);
        return level * Attack(t, 0.002) * s;
    };
}

std::function<double(double)> Kick(double level)
{
    return [=, phase = 0.0](double t) mutable
    {
        double f = Glide(t, 120.0, 45.0, 0.09);
        phase += 2.0 * PI * f / MUSIC_RATE_HZ;
        return level * Attack(t, 0.002) * std::exp(-t / 0.13) * std::sin(phase);
    };
}

// Filtered noise: `highCut` and `lowCut` are one-pole corner frequencies, the decay in seconds.
std::function<double(double)> NoiseHit(uint32_t seed, double level, double decay, double lowCut,
                                       double highCut, double attack = 0.001)
{
    const double aLow = 1.0 - std::exp(-2.0 * PI * lowCut / MUSIC_RATE_HZ);
    const double aHigh = 1.0 - std::exp(-2.0 * PI * highCut / MUSIC_RATE_HZ);
    return [=, noise = Noise(seed), low = 0.0, high = 0.0](double t) mutable
    {
        double x = noise.Bipolar();
        high += aHigh * (x - high); // what lies under the upper corner
        low += aLow * (high - low); // and the part of it under the lower corner, removed
        return level * Attack(t, attack) * std::exp(-t / decay) * (high - low);
    };
}

std::function<double(double)> Hat(uint32_t seed, double level)
{
    return NoiseHit(seed, level, 0.03, 6000.0, 10500.0);
}
std::function<double(double)> Clap(uint32_t seed, double level)
{
    return NoiseHit(seed, level, 0.09, 900.0, 5000.0);
}
std::function<double(double)> Shaker(uint32_t seed, double level)
{
    return NoiseHit(seed, level, 0.05, 4000.0, 10000.0, 0.012);
}

// Removes DC, brings the loop to the common loudness and rounds a peak above the limit off softly.
// Every step works sample by sample, so the loop point stays as seamless as the layers were.
std::vector<int16_t> FinishLoop(Buffer signal)
{
    double mean = 0.0;
    for (double s : signal)
        mean += s;
    mean /= static_cast<double>(signal.size());
    double energy = 0.0;
    for (double& s : signal)
    {
        s -= mean;
        energy += s * s;
    }
    double rms = std::sqrt(energy / static_cast<double>(signal.size()));
    double gain = rms > 0.0 ? std::pow(10.0, MUSIC_RMS_DBFS / 20.0) / rms : 0.0;
    const double limit = std::pow(10.0, MUSIC_PEAK_LIMIT_DBFS / 20.0);
    const double knee = 0.7 * limit;
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
    {
        double x = signal[i] * gain;
        double a = std::abs(x);
        if (a > knee) x = std::copysign(knee + (limit - knee) * std::tanh((a - knee) / (limit - knee)), x);
        pcm[i] = static_cast<int16_t>(std::lround(x * 32767.0));
    }
    return pcm;
}

struct Chord
{
    double root;               // bass note
    std::vector<double> tones; // chord tones, low to high
};

// Bright and bouncy, C major at 120: four-on-the-floor with claps, an octave bass, a plucked
// arpeggio and a whistled tune. The city by day.
std::vector<int16_t> BlueCity()
{
    const double bpm = 120.0;
    const int bars = 8;
    const std::vector<Chord> chords = {
        {36, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}}};
    Loop drums(bpm, bars), bass(bpm, bars), arp(bpm, bars), tune(bpm, bars);
    const double beat = drums.BeatSeconds();
    for (int bar = 0; bar < bars; ++bar)
    {
        const Chord& c = chords[bar % 4];
        double b0 = bar * 4.0;
        for (int q = 0; q < 4; ++q)
        {
            drums.Add(b0 + q, 0.4, Kick(1.0));
            if (q % 2 == 1) drums.Add(b0 + q, 0.3, Clap(100 + bar * 4 + q, 0.9));
        }
        for (int e = 0; e < 8; ++e)
        {
            drums.Add(b0 + e * 0.5, 0.1, Hat(200 + bar * 8 + e, e % 2 ? 0.35 : 0.2));
            double note = c.root + (e % 2 ? 12.0 : 0.0);
            bass.Add(b0 + e * 0.5, beat * 0.45, Bass(Midi(note), 0.8, beat * 0.45));
        }
        for (int s = 0; s < 16; ++s)
        {
            double note = c.tones[s % 3] + (s / 3 % 2 ? 12.0 : 0.0);
            arp.Add(b0 + s * 0.25, 0.5, Pluck(Midi(note), 0.25, 0.12));
        }
    }
    // Two four-bar phrases; the second answers the first a step higher and comes home.
    struct Note
    {
        double beat, midi, beats;
    };
    const Note melody[] = {{0, 76, 1},     {1, 79, 0.5},   {1.5, 76, 0.5},  {2, 74, 1},  {3, 72, 1},
                           {4, 74, 1.5},   {5.5, 71, 0.5}, {6, 67, 2},      {8, 72, 1},  {9, 76, 0.5},
                           {9.5, 72, 0.5}, {10, 69, 2},    {12, 72, 1},     {13, 69, 1}, {14, 65, 2},
                           {16, 79, 1},    {17, 81, 0.5},  {17.5, 79, 0.5}, {18, 76, 1}, {19, 74, 1},
                           {20, 74, 1},    {21, 76, 0.5},  {21.5, 74, 0.5}, {22, 71, 2}, {24, 72, 1},
                           {25, 76, 1},    {26, 81, 2},    {28, 77, 1},     {29, 76, 1}, {30, 72, 2}};
    for (const Note& n : melody)
    {
        double len = n.beats * beat;
        tune.Add(n.beat, len + 0.3,
                 [f = Midi(n.midi), len](double t)
                 {
                     double vib = 1.0 + 0.006 * std::sin(2.0 * PI * 5.0 * t) * std::min(1.0, t / 0.2);
                     return 0.35 * Attack(t, 0.02) * Release(t, len + 0.3, 0.3) *
                            (Sine(f * vib, t) + 0.15 * Sine(2.0 * f * vib, t));
                 });
    }
    tune.Echo(0.75, 0.4, 2, 0.3);
    Buffer mix(drums.Size(), 0.0);
    drums.MixInto(mix, 0.8);
    bass.MixInto(mix, 0.7);
    arp.MixInto(mix, 0.6);
    tune.MixInto(mix, 0.8);
    return FinishLoop(mix);
}

// Night drive, A minor at 100: wide pads that duck on every beat, a sixteenth arpeggio with a
// dotted echo, a pulsing bass and a steady kick.
std::vector<int16_t> PurpleCity()
{
    const double bpm = 100.0;
    const int bars = 8;
    const std::vector<Chord> chords = {
        {33, {57, 60, 64, 69}}, {29, {57, 60, 65, 69}}, {36, {55, 60, 64, 67}}, {31, {55, 59, 62, 67}}};
    Loop drums(bpm, bars), bass(bpm, bars), pads(bpm, bars), arp(bpm, bars);
    const double beat = drums.BeatSeconds();
    for (int bar = 0; bar < bars; ++bar)
    {
        const Chord& c = chords[(bar / 2) % 4];
        double b0 = bar * 4.0;
        for (int q = 0; q < 4; ++q)
        {
            drums.Add(b0 + q, 0.45, Kick(0.9));
            if (q % 2 == 1) drums.Add(b0 + q, 0.35, Clap(300 + bar * 4 + q, 0.7));
            drums.Add(b0 + q + 0.5, 0.1, Hat(400 + bar * 4 + q, 0.25));
        }
        for (int e = 0; e < 8; ++e)
            bass.Add(b0 + e * 0.5, beat * 0.4, Bass(Midi(c.root + 12.0), 0.7, beat * 0.4));
        if (bar % 2 == 0)
            for (double tone : c.tones)
                pads.Add(b0, 8.0 * beat + 0.2, Pad(Midi(tone - 12.0), 0.18, 8.0 * beat + 0.2));
        for (int s = 0; s < 16; ++s)
        {
            static const int order[] = {0, 1, 2, 3, 2, 1};
            double note = c.tones[order[s % 6]] + 12.0;
            arp.Add(b0 + s * 0.25, 0.4, Pluck(Midi(note), 0.2, 0.09, 4));
        }
    }
    // The pads breathe with the kick.
    Buffer& p = pads.Data();
    for (size_t i = 0; i < p.size(); ++i)
    {
        double inBeat = std::fmod(static_cast<double>(i) / MUSIC_RATE_HZ, beat) / beat;
        p[i] *= 0.45 + 0.55 * std::min(1.0, inBeat / 0.45);
    }
    arp.Echo(0.75, 0.45, 3, 0.45);
    Buffer mix(drums.Size(), 0.0);
    drums.MixInto(mix, 0.75);
    bass.MixInto(mix, 0.7);
    pads.MixInto(mix, 0.9);
    arp.MixInto(mix, 0.55);
    return FinishLoop(mix);
}

// Dreamy and weightless at 60: bells on a D pentatonic drifting over a fifth drone, long echoes,
// no drums at all.
std::vector<int16_t> Abstract()
{
    const double bpm = 60.0;
    const int bars = 4;
    Loop drone(bpm, bars), bells(bpm, bars), sparkle(bpm, bars);
    const double loopSeconds = static_cast<double>(drone.Size()) / MUSIC_RATE_HZ;
    // Two notes per tone, each rising for half the loop and falling for the other half, half a
    // loop apart: together a steady drone with no edge anywhere.
    const double half = loopSeconds / 2.0;
    for (double tone : {38.0, 45.0, 50.0, 57.0})
        for (double startBeat : {0.0, half / drone.BeatSeconds()})
            drone.Add(startBeat, loopSeconds, Pad(Midi(tone), 0.16, loopSeconds, half, half));
    const double scale[] = {62, 64, 66, 69, 71, 74, 76, 78, 81};
    Noise pick(77);
    for (int n = 0; n < 20; ++n)
    {
        double at = n * 0.8 + (pick.Uniform01() < 0.5 ? 0.0 : 0.25);
        double note = scale[pick.NextBits() % 9];
        bells.Add(at, 3.5, Bell(Midi(note), 0.3, 1.4));
    }
    for (int n = 0; n < 8; ++n)
        sparkle.Add(n * 2.0 + 1.5, 1.0, Bell(Midi(scale[(n * 3) % 9] + 12.0), 0.12, 0.5));
    bells.Echo(1.5, 0.5, 3, 0.5);
    sparkle.Echo(0.5, 0.5, 3, 0.5);
    Buffer mix(drone.Size(), 0.0);
    drone.MixInto(mix, 0.8);
    bells.MixInto(mix, 1.0);
    sparkle.MixInto(mix, 0.8);
    return FinishLoop(mix);
}

// Playful at 132, F major: a marimba hopping in off-beats, a bouncing bass, shakers and wood
// clicks. The cones bounce.
std::vector<int16_t> ConeAbstract()
{
    const double bpm = 132.0;
    const int bars = 8;
    const std::vector<Chord> chords = {{41, {65, 69, 72}}, {46, {65, 70, 74}}, {48, {64, 67, 72}},
                                       {41, {65, 69, 72}}, {38, {62, 65, 69}}, {46, {65, 70, 74}},
                                       {48, {64, 67, 70}}, {48, {64, 67, 72}}};
    Loop drums(bpm, bars), bass(bpm, bars), keys(bpm, bars);
    const double beat = drums.BeatSeconds();
    for (int bar = 0; bar < bars; ++bar)
    {
        const Chord& c = chords[bar];
        double b0 = bar * 4.0;
        drums.Add(b0, 0.35, Kick(0.9));
        drums.Add(b0 + 2.5, 0.35, Kick(0.6));
        for (int s = 0; s < 16; ++s)
            drums.Add(b0 + s * 0.25, 0.1, Shaker(500 + bar * 16 + s, s % 4 == 2 ? 0.4 : 0.2));
        for (int q = 0; q < 4; ++q)
            drums.Add(b0 + q + 0.5, 0.08,
                      [](double t)
                      { return 0.5 * std::exp(-t / 0.012) * Sine(1800.0 * (1.0 - 0.3 * t), t); });
        const double steps[] = {0, 7, 12, 7};
        for (int q = 0; q < 4; ++q)
            bass.Add(b0 + q, beat * 0.55, Bass(Midi(c.root + steps[q]), 0.85, beat * 0.55));
        // Up the chord and back, skipping a step now and then so the hop never settles.
        const int pattern[] = {0, 1, 2, 1, 2, 0, 2, 1};
        for (int e = 0; e < 8; ++e)
        {
            if ((bar + e) % 5 == 4) continue;
            double note = c.tones[pattern[e]] + (e >= 4 && bar % 2 ? 12.0 : 0.0);
            keys.Add(b0 + e * 0.5 + 0.25, 0.6, Marimba(Midi(note), 0.5));
        }
    }
    Buffer mix(drums.Size(), 0.0);
    drums.MixInto(mix, 0.7);
    bass.MixInto(mix, 0.75);
    keys.MixInto(mix, 0.9);
    return FinishLoop(mix);
}

// Calm and flowing at 72: soft major-seventh pads, a slow bell arpeggio with a long echo, a sub
// bass and a shaker like water on the hull.
std::vector<int16_t> Water()
{
    const double bpm = 72.0;
    const int bars = 4;
    const std::vector<Chord> chords = {
        {40, {56, 59, 63, 64}}, {37, {56, 59, 61, 64}}, {33, {57, 61, 64, 68}}, {35, {59, 63, 66, 68}}};
    Loop pads(bpm, bars), bass(bpm, bars), arp(bpm, bars), shaker(bpm, bars);
    const double beat = pads.BeatSeconds();
    for (int bar = 0; bar < bars; ++bar)
    {
        const Chord& c = chords[bar];
        double b0 = bar * 4.0;
        for (double tone : c.tones)
            pads.Add(b0, 4.0 * beat + 0.6, Pad(Midi(tone), 0.14, 4.0 * beat + 0.6, 0.8));
        bass.Add(b0, 4.0 * beat, Bass(Midi(c.root), 0.6, 4.0 * beat));
        for (int e = 0; e < 8; ++e)
        {
            static const int order[] = {0, 1, 2, 3, 2, 3, 1, 2};
            arp.Add(b0 + e * 0.5, 2.5, Bell(Midi(c.tones[order[e]] + 12.0), 0.18, 0.9));
        }
        for (int q = 0; q < 4; ++q)
            shaker.Add(b0 + q + 0.5, 0.2, Shaker(600 + bar * 4 + q, 0.25));
    }
    arp.Echo(1.5, 0.5, 3, 0.55);
    Buffer mix(pads.Size(), 0.0);
    pads.MixInto(mix, 1.0);
    bass.MixInto(mix, 0.6);
    arp.MixInto(mix, 0.9);
    shaker.MixInto(mix, 0.5);
    return FinishLoop(mix);
}
} // namespace

const std::vector<MusicRecipe>& AllMusic()
{
    static const std::vector<MusicRecipe> recipes = {
        {"BlueCity", "day in the city: bright, bouncy C major at 120", BlueCity},
        {"PurpleCity", "night drive: A minor synth pads and arpeggio at 100", PurpleCity},
        {"Abstract", "dreamy: pentatonic bells over a drone at 60", Abstract},
        {"ConeAbstract", "playful: marimba hops and shakers at 132", ConeAbstract},
        {"Water", "calm: major-seventh pads and a slow bell arpeggio at 72", Water},
    };
    return recipes;
}
} // namespace sfxsynth
