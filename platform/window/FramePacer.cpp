#include "platform/window/FramePacer.h"

#include <algorithm>

namespace sq
{
void FramePacer::SetTargetFps(int fps)
{
    m_targetFps = std::max(0, fps);
    m_periodSeconds = m_targetFps > 0 ? 1.0 / m_targetFps : 0.0;
    m_started = false;
}

double FramePacer::WaitSeconds(double nowSeconds)
{
    if (m_periodSeconds <= 0.0) return 0.0;
    if (!m_started)
    {
        m_started = true;
        m_nextSeconds = nowSeconds + m_periodSeconds;
        return 0.0;
    }
    double wait = m_nextSeconds - nowSeconds;
    // Up to two periods is a sleep that came back early; more means the clock stepped back.
    if (wait > 2.0 * m_periodSeconds)
    {
        m_nextSeconds = nowSeconds + 2.0 * m_periodSeconds;
        return m_periodSeconds;
    }
    if (wait > 0.0)
    {
        m_nextSeconds += m_periodSeconds;
        return wait;
    }
    // More than a frame late (a hitch, a debugger stop): start over from now instead of rushing
    // a burst of frames to catch up.
    if (-wait > m_periodSeconds)
        m_nextSeconds = nowSeconds + m_periodSeconds;
    else
        m_nextSeconds += m_periodSeconds;
    return 0.0;
}
} // namespace sq
