// A change made with no world current has nowhere to go: a checked build stops at the assertion
// naming what was reached, whichever piece of per-world state it was; a release build logs one
// error and keeps nothing of it for the next call.

#include "platform/app/Application.h"
#include "platform/core/Random.h"
#include "platform/render/Renderers.h"
#include "platform/scene/PerWorld.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using namespace sq;

namespace
{
const PerWorld<int> g_counter{7};
struct Tally
{
    int n = 0;
};

struct NoWorldCase
{
    const char* name;
    std::function<void()> change;
    const char* message; // what the assertion or the error line names
};
const NoWorldCase CASES[] = {
    {"a per-world value", [] { g_counter = 8; }, "a per-world value was set with no world current"},
    {"per-world state", [] { ++CurrentState<Tally>().n; },
     "per-world state was reached with no world current"},
    {"an application setting", [] { Application::SetOption("level", "3"); },
     "an application setting was changed with no world current"},
    {"the render settings", [] { RenderSettings::Current().fogStartDistance = 1.0f; },
     "the render settings were reached with no world current"},
    {"the random source", [] { (void)Random::Range(0, 100); },
     "the random source was reached with no world current"},
};
} // namespace

TEST(NoWorld, ReadsGiveTheStartingValues)
{
    ASSERT_EQ(World::Current(), nullptr);
    EXPECT_EQ(g_counter.Value(), 7);
    EXPECT_EQ(Application::Option("level", "none"), "none");
}

#if defined(SQ_CHECKED)
TEST(NoWorldDeathTest, EveryChangeWithNoWorldCurrentStops)
{
    for (const NoWorldCase& c : CASES)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(World::Current(), nullptr);
        EXPECT_DEATH(c.change(), c.message);
    }
}

TEST(NoWorldDeathTest, TheSameChangesWithAWorldCurrentGoToIt)
{
    World world;
    world.MakeCurrent();
    for (const NoWorldCase& c : CASES)
        c.change();
    EXPECT_EQ(g_counter.Value(), 8);
    EXPECT_EQ(CurrentState<Tally>().n, 1);
    EXPECT_EQ(Application::Option("level"), "3");
}
#else
TEST(NoWorld, EveryChangeWithNoWorldCurrentIsOneErrorAndIsNotKept)
{
    for (const NoWorldCase& c : CASES)
    {
        SCOPED_TRACE(c.name);
        TraceCapture capture;
        c.change();
        const auto lines = capture.OfKind("log");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].value("level", ""), "error");
        EXPECT_NE(lines[0].value("msg", "").find(c.message), std::string::npos);
    }
    // Nothing of those changes is seen by the next call.
    EXPECT_EQ(++CurrentState<Tally>().n, 1);
    const int first = Random::Range(0, 1 << 30);
    EXPECT_EQ(Random::Range(0, 1 << 30), first);
}
#endif
