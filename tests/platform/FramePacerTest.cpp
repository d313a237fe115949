#include "platform/window/FramePacer.h"

#include <gtest/gtest.h>
#include <vector>

using namespace sq;

namespace
{
// Runs frames that each take the given work time, sleeping what the pacer asks; returns the start
// time of every frame.
std::vector<double> Simulate(FramePacer& pacer, const std::vector<double>& workSeconds)
{
    std::vector<double> starts;
    double now = 0.0;
    for (double work : workSeconds)
    {
        starts.push_back(now);
        now += work;
        now += pacer.WaitSeconds(now);
    }
    return starts;
}
} // namespace

TEST(FramePacer, FramesStartOnePeriodApart)
{
    FramePacer pacer(60);
    const double period = 1.0 / 60.0;
    std::vector<double> starts = Simulate(pacer, std::vector<double>(20, 0.004));
    // The first frame only starts the schedule.
    for (size_t i = 2; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], period, 1e-9) << "frame " << i;
}

TEST(FramePacer, SleepingLessThanAskedIsMadeUpNextFrame)
{
    FramePacer pacer(60);
    const double period = 1.0 / 60.0;
    EXPECT_EQ(pacer.WaitSeconds(0.0), 0.0);
    double wait = pacer.WaitSeconds(0.002);
    EXPECT_NEAR(wait, period - 0.002, 1e-9);
    // The sleep came back 3 ms early (SDL_Delay rounds down): the schedule stays absolute.
    double now = 0.002 + wait - 0.003 + 0.002;
    EXPECT_NEAR(pacer.WaitSeconds(now), 2 * period - now, 1e-9);
}

TEST(FramePacer, AHitchDoesNotCauseABurst)
{
    FramePacer pacer(60);
    const double period = 1.0 / 60.0;
    std::vector<double> starts = Simulate(pacer, {0.004, 0.004, 0.5, 0.004, 0.004, 0.004});
    EXPECT_NEAR(starts[4] - starts[3], period, 1e-9) << "frames after the hitch are paced again";
    EXPECT_NEAR(starts[5] - starts[4], period, 1e-9);
}

TEST(FramePacer, OffNeverWaitsAndABackwardClockIsResynced)
{
    FramePacer off(0);
    EXPECT_EQ(off.WaitSeconds(0.0), 0.0);
    EXPECT_EQ(off.WaitSeconds(0.001), 0.0);

    FramePacer pacer(30);
    pacer.WaitSeconds(100.0);
    pacer.WaitSeconds(100.01);
    EXPECT_NEAR(pacer.WaitSeconds(1.0), pacer.PeriodSeconds(), 1e-9);
    EXPECT_NEAR(pacer.WaitSeconds(1.0 + pacer.PeriodSeconds() + 0.01), pacer.PeriodSeconds() - 0.01, 1e-9)
        << "paced from the new clock";
}
