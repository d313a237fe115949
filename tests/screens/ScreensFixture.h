/*
 * Builds a running world in the constructor and leaves the tests to drive it by hand: they click
 * controls by path, step time in frames of 1/60 s, then read the outcome from the scenes, the
 * store, the audio recorder or the trace. The fixture's own members are installed as the
 * application's store, audio and input before the scenes load, so start-up code already meets
 * them. In a step the input frame opens first, then the host is pumped, then the world runs, so a
 * world frame follows the host's answers. EndRun chains these pieces from Home to the Result
 * screen.
 */
#pragma once
// The game's own screens over the gameplay scene from the assets, as the executable runs them:
// the boot scene (the advertising facade), a memory settings store, the recording audio backend
// and the simulated host answering rewarded adverts as each test says.

#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Log.h"
#include "platform/host/DesktopHost.h"
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISystem.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "run/Gameplay.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class ScreensFixture : public ::testing::Test
{
public:
    explicit ScreensFixture(sq::AdAnswerMode ads = sq::AdAnswerMode::Reward, const std::string& level = "1",
                            sq::Vector2 size = {1280.0f, 720.0f})
    {
        world = std::make_unique<sq::World>();
        world->MakeCurrent();
        sq::Application::SetStore(&store);
        sq::Application::SetAudio(&audio);
        sq::Application::SetHeadless(true);
        sq::Application::SetOption("level", level);
        input.SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
        sq::Application::SetInput(&input);
        sq::Application::SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
        // The advert facade turns the log off when it starts; KeepOn overrides that, and must be
        // set before Main is loaded.
        sq::Log::KeepOn(true);
        SetAds(ads);
        sq::UseSceneFiles(*world);
        sq::UISystem::Of(*world).SetInput(&input);
        // Main is loaded alone and Gameplay added beside it, so objects of both scenes live
        // together. Three frames let start-up work run before the test body looks.
        world->LoadScene("Main", sq::LoadSceneMode::Single);
        world->LoadScene("Gameplay", sq::LoadSceneMode::Additive);
        Frames(3);
    }
    ~ScreensFixture() override
    {
        // The world goes first, so its teardown still runs under KeepOn; the log switches are then
        // put back for the next test in the process.
        world.reset();
        sq::Log::KeepOn(false);
        sq::Log::SetEnabled(true);
    }

    // May be called again in a test to change how later adverts are answered. The fixture owns the
    // host and the bridge gets a plain pointer to it.
    void SetAds(sq::AdAnswerMode mode)
    {
        sq::DesktopHostOptions options;
        options.answers = mode;
        host = std::make_unique<sq::DesktopHost>(options);
        sq::HostBridge::SetCurrent(host.get());
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            input.BeginFrame();
            host->Pump(*world, 1.0f / 60.0f);
            world->Frame(1.0f / 60.0f);
        }
    }
    // Adding a half rounds to the nearest frame: 0.5 s gives 30.5, cut to 30. A plain cast could
    // lose a frame when the product lands just under a whole number.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    Gameplay& Game()
    {
        EXPECT_NE(Gameplay::Instance, nullptr);
        return *Gameplay::Instance;
    }
    Profile& Prof() { return *Profile::Instance(); }
    ShopManager& Shop() { return *ShopManager::Instance(); }
    bool Loaded(const char* scene) const { return world->IsSceneLoaded(scene); }
    // Matches on scene name as well as type, because several scenes are loaded at once. Returns
    // null when no such component is found.
    template <class T> T* Screen(const char* scene)
    {
        for (T* t : world->FindObjectsOfType<T>())
            if (t->Object()->GetScene() && t->Object()->GetScene()->Name() == scene) return t;
        return nullptr;
    }
    // Starts the run from Home and ends it at once, won or lost, with `earned` gems collected.
    void EndRun(bool won, int earned)
    {
        ASSERT_TRUE(sq::UISystem::ClickByPath(*world, "Home/StartButton"));
        Frames(2);
        // Written before the ending is called, so Win or Lose finds the wanted count.
        Game().EarnedGem = earned;
        if (won)
            Game().Win();
        else
            Game().Lose();
        Frames(3);
        ASSERT_TRUE(Loaded("Result"));
    }
    bool Ready(const std::string& control) { return sq::UISystem::Ready(*world, control); }
    bool Click(const std::string& control) { return sq::UISystem::ClickByPath(*world, control); }
    std::vector<std::string> Logged(const char* level) const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("log"))
            if (e["level"] == level) out.push_back(e["msg"]);
        return out;
    }
    // The scene ops of the trace, as "load Gameplay", "add Result", "unload Home".
    std::vector<std::string> SceneOps() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("scene"))
            out.push_back(e["op"].get<std::string>() + " " + e["name"].get<std::string>());
        return out;
    }

    // Members are destroyed in reverse order, so everything declared above the world is still
    // there while the world goes down.
    sq::MemorySettingsStore store;
    sq::RecordingAudio audio;
    sq::InputState input;
    std::unique_ptr<sq::DesktopHost> host;
    sq::TraceCapture trace;
    std::unique_ptr<sq::World> world;
};
