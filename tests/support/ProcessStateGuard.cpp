// Compiled into every test executable: a test that leaves process state behind fails. Game and
// engine state lives in worlds, so "nothing left behind" means no world alive or current, no
// trace capture or trace file open, and the debug log switched on as a process starts.

#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
class ProcessStateGuard : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::string left;
        if (sq::World::AliveCount() != 0)
        {
            left += ' ';
            left += std::to_string(sq::World::AliveCount());
            left += " world(s) still alive;";
        }
        if (sq::World::Current()) left += " a world still current;";
        if (sq::Trace::Get().Active()) left += " trace capture or trace file still open;";
        if (!sq::Log::Enabled()) left += " debug log left switched off;";
        if (!left.empty()) ADD_FAILURE() << "the test left process state behind:" << left;
    }
};

// Test-end events reach listeners newest first, so the guard, added after the result printer,
// reports before the printer closes the test.
class InstallGuard : public ::testing::Environment
{
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateGuard); }
};

[[maybe_unused]] ::testing::Environment* const g_installGuard =
    ::testing::AddGlobalTestEnvironment(new InstallGuard);
} // namespace
