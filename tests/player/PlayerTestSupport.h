#pragma once
// Shared set-up of the player suites: a current world, an input state, and a run host that records
// what the figure asks of it.

#include "core/Singleton.h"
#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "player/IPlayerHost.h"

#include <gtest/gtest.h>
#include <vector>

class RecordingHost : public IPlayerHost
{
public:
    bool playing = true;
    float roadWidth = 3.0f;
    bool airLine = false;
    int loseCalls = 0;
    std::vector<sq::MaterialPtr> bubbleMaterials;

    bool IsPlaying() const override { return playing; }
    float RoadWidth() const override { return roadWidth; }
    bool CurrentPartIsAirLine() const override { return airLine; }
    void Lose() override { ++loseCalls; }
    void SetBubbleElementMaterial(sq::MaterialPtr material) override { bubbleMaterials.push_back(material); }
};

// Usable on its own (table-driven cases build one per case) or as a test fixture's base.
struct PlayerWorld
{
    // What the world refers to outlives it.
    sq::InputState input;
    RecordingHost host;
    sq::World world;

    PlayerWorld()
    {
        world.MakeCurrent();
        world.CreateScene("Gameplay");
        sq::Application::SetInput(&input);
        sq::Application::SetScreenSize(1280, 720);
        IPlayerHost::SetCurrent(&host);
    }
    // One frame of `seconds`, then the input's per-frame edges are cleared for the next one.
    void Frame(float seconds = 1.0f / 60.0f) { world.Frame(seconds); }
    void Frames(int n, float seconds = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
            Frame(seconds);
    }
};

template <class Rig> struct RigFixture : ::testing::Test, Rig
{
};
using PlayerFixture = RigFixture<PlayerWorld>;
