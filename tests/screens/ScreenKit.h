#pragma once
// The game as the executable boots it, in the test's process: the boot scene and a run over a
// memory store, the recording audio, the desktop host headless, and input the test drives. Screens
// are reached through their real widgets (clicks by name, pointer presses at a point).

#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Log.h"
#include "platform/host/DesktopHost.h"
#include "platform/input/InputState.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UISystem.h"
#include "profile/Profile.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct ScreenKit : ::testing::Test
{
    // The backends outlive the world that uses them.
    sq::MemorySettingsStore store;
    sq::RecordingAudio audio;
    sq::InputState input;
    std::unique_ptr<sq::DesktopHost> host;
    sq::DesktopHostOptions hostOptions; // how the next Boot's host answers
    std::unique_ptr<sq::World> world;
    sq::TraceCapture trace;

    ScreenKit() = default;
    // The advertising facade switches the process's debug log off when it starts.
    ~ScreenKit() override
    {
        world.reset();
        sq::Log::SetEnabled(true);
    }

    // A new process over the same store: the boot scene, then a run, settled on its Home screen.
    void Boot(int width = 1280, int height = 720)
    {
        world.reset();
        world = std::make_unique<sq::World>();
        world->MakeCurrent();
        sq::Application::SetStore(&store);
        sq::Application::SetAudio(&audio);
        sq::Application::SetHeadless(true);
        sq::Application::SetIdentifier("com.vastrel.squishlane");
        input.SetScreenSize(width, height);
        sq::Application::SetInput(&input);
        sq::Application::SetScreenSize(width, height);
        host = std::make_unique<sq::DesktopHost>(hostOptions);
        sq::HostBridge::SetCurrent(host.get());
        sq::UseSceneFiles(*world);
        sq::UISystem::Of(*world).SetInput(&input);
        world->LoadScene("Main", sq::LoadSceneMode::Single);
        world->LoadScene("Gameplay", sq::LoadSceneMode::Additive);
        Seconds(1.0f);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            host->Pump(*world, 1.0f / 60.0f);
            world->Frame(1.0f / 60.0f);
            input.BeginFrame();
        }
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    bool Click(const std::string& control)
    {
        bool clicked = sq::UISystem::Click(*world, control);
        Frames(1);
        return clicked;
    }
    // A tap at a point given in top-left window pixels, over three frames (hover, down, up).
    void TapAt(float x, float yFromTop)
    {
        sq::Vector2 p{x, static_cast<float>(input.ScreenHeight()) - yFromTop};
        input.OnPointerMove(p);
        Frames(1);
        input.OnPointerDown(p);
        Frames(1);
        input.OnPointerUp(p);
        Frames(1);
    }
    bool Loaded(const std::string& scene) const
    {
        for (sq::Scene* s : world->LoadedScenes())
            if (s->Name() == scene) return true;
        return false;
    }
    std::vector<std::string> LogLines(const std::string& level) const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("log"))
            if (e["level"] == level) out.push_back(e["msg"].get<std::string>());
        return out;
    }
    static Profile& Player() { return *Profile::Instance(); }
};
