/*
 * Walks a list of timed amplitudes and turns it into Start and Stop calls on the motor. Play loads
 * the list and enters its first segment; Step adds elapsed time, carries the excess over each
 * boundary and lets EnterSegment set the motor. An index at the end of the list means nothing
 * plays.
 */
#include "platform/host/VibrationPlayer.h"

#include "platform/host/Rumble.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sq
{
void VibrationPlayer::Play(std::vector<VibrationSegment> segments, int repeat)
{
    m_segments = std::move(segments);
    // An index outside the list counts as no repeat: with three segments, 2 is kept and 3 becomes
    // -1.
    m_repeat = repeat >= 0 && size_t(repeat) < m_segments.size() ? repeat : -1;
    if (m_repeat >= 0)
    {
        int64_t loopMs = 0;
        for (size_t i = size_t(m_repeat); i < m_segments.size(); ++i)
            loopMs += std::max<int64_t>(m_segments[i].ms, 0);
        if (loopMs == 0) m_repeat = -1;
    }
    m_index = 0;
    m_intoSegmentMs = 0.0;
    EnterSegment();
}

void VibrationPlayer::Cancel()
{
    m_segments.clear();
    m_index = 0;
    if (m_rumble) m_rumble->Stop();
}

void VibrationPlayer::EnterSegment()
{
    // Zero-length segments are passed over without touching the motor.
    while (m_index < m_segments.size() && m_segments[m_index].ms <= 0)
        ++m_index;
    if (m_index >= m_segments.size())
    {
        m_segments.clear();
        m_index = 0;
        if (m_rumble) m_rumble->Stop();
        return;
    }
    const VibrationSegment& s = m_segments[m_index];
    if (!m_rumble) return;
    if (s.amplitude > 0)
    {
        // Time already carried into this segment is taken off: 30 ms into a 100 ms segment asks
        // the motor for 70.
        double leftMs = std::max(0.0, double(s.ms) - m_intoSegmentMs);
        auto ms = static_cast<uint32_t>(
            std::llround(std::min(leftMs, double(std::numeric_limits<uint32_t>::max()))));
        m_rumble->Start(std::min(s.amplitude, FULL_AMPLITUDE) / float(FULL_AMPLITUDE), ms);
    }
    else
        m_rumble->Stop();
}

void VibrationPlayer::Step(float seconds)
{
    if (!Playing() || !std::isfinite(seconds) || seconds <= 0.0f) return;
    m_intoSegmentMs += double(seconds) * 1000.0;
    // Bounded: a long step over a fast repeating waveform must not spin.
    for (int guard = 0; guard < 10000 && Playing(); ++guard)
    {
        double segmentMs = double(m_segments[m_index].ms);
        if (m_intoSegmentMs < segmentMs) return;
        // The excess is kept so that timing does not drift: a 250 ms step over 100 ms segments
        // ends 50 ms into the third.
        m_intoSegmentMs -= segmentMs;
        ++m_index;
        if (m_index >= m_segments.size() && m_repeat >= 0) m_index = size_t(m_repeat);
        EnterSegment();
    }
}
} // namespace sq
