#pragma once
// A world playing a catalogue level headless, two frames after its Gameplay scene loaded, for the
// tests that drive the run themselves (a bot's steps, the road reading). The backends the world
// uses are members declared before it, so they outlive it; the application's slots are cleared
// when it goes.

#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "run/Gameplay.h"

#include <memory>

struct HeadlessLevel
{
    sq::MemorySettingsStore store;
    sq::RecordingAudio audio;
    sq::InputState input;
    std::unique_ptr<sq::World> world = std::make_unique<sq::World>();

    explicit HeadlessLevel(const char* level)
    {
        world->MakeCurrent();
        sq::Application::SetStore(&store);
        sq::Application::SetAudio(&audio);
        sq::Application::SetInput(&input);
        sq::Application::SetHeadless(true);
        sq::Application::SetOption("level", level);
        sq::UseSceneFiles(*world);
        world->LoadScene("Gameplay", sq::LoadSceneMode::Single);
        Frames(2);
    }
    ~HeadlessLevel()
    {
        sq::Application::SetInput(nullptr);
        sq::Application::SetAudio(nullptr);
        sq::Application::SetStore(nullptr);
        world.reset();
    }
    HeadlessLevel(const HeadlessLevel&) = delete;
    HeadlessLevel& operator=(const HeadlessLevel&) = delete;

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            world->Frame(1.0f / 60.0f);
    }
};
