#pragma once
// Plays a vibration (a one shot or a waveform of timed amplitudes) on a rumble motor, stepping
// through the segments in real time as the host is stepped.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sq
{
class Rumble;

struct VibrationSegment
{
    int64_t ms = 0;
    int amplitude = 0; // 0 is a pause, 1 to 255 the strength
};

class VibrationPlayer
{
public:
    static constexpr int FULL_AMPLITUDE = 255;

    explicit VibrationPlayer(Rumble* rumble) : m_rumble(rumble) {}

    // Replaces what plays. With `repeat` -1 the segments play once; otherwise playing goes on from
    // segment `repeat` until Cancel (a repeated part that takes no time plays once).
    void Play(std::vector<VibrationSegment> segments, int repeat);
    void Cancel();
    void Step(float seconds);
    bool Playing() const { return m_index < m_segments.size(); }

private:
    void EnterSegment();

    Rumble* m_rumble;
    std::vector<VibrationSegment> m_segments;
    int m_repeat = -1;
    size_t m_index = 0;
    double m_intoSegmentMs = 0.0;
};
} // namespace sq
