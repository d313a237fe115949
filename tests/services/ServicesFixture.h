#pragma once
// A fresh process for each services test: a world with a gameplay scene, a memory settings store
// and the desktop host as the host bridge; a new world has no cached singletons or host objects.

#include "core/Singleton.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/host/DesktopHost.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/trace/Trace.h"
#include "services/Ads.h"
#include "services/AndroidTaptic.h"
#include "services/Taptic.h"
#include "services/Utils.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class ServicesFixture : public ::testing::Test
{
protected:
    ServicesFixture() { Start({}); }
    // The debug log switch is the process's own; a facade that started turned it off.
    ~ServicesFixture() override { sq::Log::SetEnabled(true); }

    // Replaces the host (for options such as the SDK level); the world and store stay.
    void Start(sq::DesktopHostOptions options)
    {
        world.MakeCurrent();
        if (!world.ActiveScene()) world.CreateScene("Gameplay");
        sq::Application::SetStore(&store);
        host = std::make_unique<sq::DesktopHost>(std::move(options));
        sq::HostBridge::SetCurrent(host.get());
    }

    // A frame as the executable runs it: the host's pump between frames, then the frame.
    void Frames(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            if (host) host->Pump(world, 1.0f / 60.0f);
            world.Frame(1.0f / 60.0f);
        }
    }

    std::vector<std::string> HostMethods() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("host"))
        {
            std::string call = e["method"].get<std::string>();
            if (const std::string arg = e["arg"].get<std::string>(); !arg.empty())
                call.append("(").append(arg).append(")");
            out.push_back(call);
        }
        return out;
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> out;
        for (const auto& e : trace.OfKind("log"))
            out.push_back(e["msg"].get<std::string>());
        return out;
    }
    bool Logged(const std::string& line) const
    {
        for (const auto& l : LogLines())
            if (l == line) return true;
        return false;
    }

    // What the world refers to outlives it.
    sq::MemorySettingsStore store;
    std::unique_ptr<sq::DesktopHost> host;
    sq::TraceCapture trace;
    sq::World world;
};
