// A bot's steps through a real run allocate only when a section first comes into view (its list
// of what is ahead is made then), never step by step.

#include "HeadlessLevel.h"
#include "level/Level.h"
#include "run/Bot.h"
#include "run/Gameplay.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace sq;

TEST(BotStepTest, OnceASectionIsListedTheBotsStepsAllocateNothing)
{
    for (const char* kind : {"strong", "casual", "novice", "steer"})
    {
        SCOPED_TRACE(kind);
        HeadlessLevel level("3");
        ASSERT_NE(Gameplay::Instance, nullptr);
        Gameplay& game = *Gameplay::Instance;
        const size_t sections = game.GetLevel()->levelParts.size();
        game.Play();
        Bot bot(kind);
        int playing = 0, allocatingSteps = 0;
        for (int frame = 0; frame < 60 * 90 && game.IsPlaying() && !game.Finished(); ++frame)
        {
            level.input.BeginFrame();
            const long before = AllocationCount();
            bot.Step(*level.world, level.input);
            if (AllocationCount() != before) ++allocatingSteps;
            level.Frames(1);
            ++playing;
        }
        EXPECT_GT(playing, 600);
        EXPECT_LE(allocatingSteps, static_cast<int>(sections)) << "of " << playing << " steps";
    }
}
