#pragma once
// A fresh process for the profile and shop services: a memory store plugged into the
// application, singletons forgotten, and a world that can be rebuilt to stand for a restart.

#include "core/Singleton.h"
#include "platform/app/Application.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/trace/Trace.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A memory store whose writes can be made to fail.
class FlakyStore : public sq::MemorySettingsStore
{
public:
    bool failWrites = false;

protected:
    bool Write(std::string_view key, const sq::SettingView& value) override
    {
        return !failWrites && sq::MemorySettingsStore::Write(key, value);
    }
};

class ProfileFixture : public ::testing::Test
{
protected:
    FlakyStore store;
    std::unique_ptr<sq::World> world;

    ProfileFixture() { Restart(); }

    // A new process over the same store (and, when given, another assets directory).
    void Restart(const std::filesystem::path& assetsRoot = {})
    {
        world.reset();
        world = std::make_unique<sq::World>();
        world->MakeCurrent();
        sq::Application::SetStore(&store);
        if (!assetsRoot.empty()) world->resources().SetRoot(assetsRoot);
        world->CreateScene("Gameplay");
    }
    void Frame() { world->Frame(1.0f / 60.0f); }

    // Number of writes of `key` among the captured store events.
    static size_t Writes(const sq::TraceCapture& capture, const std::string& key)
    {
        size_t n = 0;
        for (const auto& e : capture.OfKind("store"))
            if (e.value("key", "") == key) ++n;
        return n;
    }
    static std::vector<std::string> Logs(const sq::TraceCapture& capture, const std::string& level)
    {
        std::vector<std::string> out;
        for (const auto& e : capture.OfKind("log"))
            if (e.value("level", "") == level) out.push_back(e.value("msg", ""));
        return out;
    }
};
