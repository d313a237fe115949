// A bot's steps through a real run allocate only when a section first comes into view (its list
// of what is ahead is made then), never step by step.

#include "level/Level.h"
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "run/Bot.h"
#include "run/Gameplay.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <memory>

using namespace sq;

TEST(BotStepTest, OnceASectionIsListedTheBotsStepsAllocateNothing)
{
    for (const char* kind : {"strong", "casual", "novice", "steer"})
    {
        SCOPED_TRACE(kind);
        MemorySettingsStore store;
        RecordingAudio audio;
        InputState input;
        auto world = std::make_unique<World>();
        world->MakeCurrent();
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        Application::SetInput(&input);
        Application::SetHeadless(true);
        Application::SetOption("level", "3");
        UseSceneFiles(*world);
        world->LoadScene("Gameplay", LoadSceneMode::Single);
        for (int i = 0; i < 2; ++i)
            world->Frame(1.0f / 60.0f);
        ASSERT_NE(Gameplay::Instance, nullptr);
        Gameplay& game = *Gameplay::Instance;
        const size_t sections = game.GetLevel()->levelParts.size();
        game.Play();
        Bot bot(kind);
        int playing = 0, allocatingSteps = 0;
        for (int frame = 0; frame < 60 * 90 && game.IsPlaying() && !game.Finished(); ++frame)
        {
            input.BeginFrame();
            const long before = AllocationCount();
            bot.Step(*world, input);
            if (AllocationCount() != before) ++allocatingSteps;
            world->Frame(1.0f / 60.0f);
            ++playing;
        }
        EXPECT_GT(playing, 600);
        EXPECT_LE(allocatingSteps, static_cast<int>(sections)) << "of " << playing << " steps";
        Application::SetInput(nullptr);
        Application::SetAudio(nullptr);
        Application::SetStore(nullptr);
        world.reset();
    }
}
