#pragma once
// Frame pacing at a target rate: says how long to wait after a frame so that frames start one
// period apart. Pure arithmetic on a caller's monotonic clock, so the schedule is testable without
// sleeping.

namespace sq
{
class FramePacer
{
public:
    static constexpr int DEFAULT_TARGET_FPS = 60;

    explicit FramePacer(int targetFps = DEFAULT_TARGET_FPS) { SetTargetFps(targetFps); }

    // 0 or less turns pacing off. Restarts the schedule.
    void SetTargetFps(int fps);
    int TargetFps() const { return m_targetFps; }
    double PeriodSeconds() const { return m_periodSeconds; }

    // Called when a frame is done, with the time now: returns the seconds to wait before the next
    // frame (at most two periods, when the last
    // sleep came back early) and moves the schedule on by one frame.
    double WaitSeconds(double nowSeconds);
    void Reset() { m_started = false; }

private:
    int m_targetFps = 0;
    double m_periodSeconds = 0.0;
    double m_nextSeconds = 0.0;
    bool m_started = false;
};
} // namespace sq
