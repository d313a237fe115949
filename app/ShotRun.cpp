#include "app/GameSession.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/render/gl/GlView.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UIAnim.h"
#include "platform/ui/UISystem.h"
#include "platform/window/Window.h"
#include "run/Bot.h"
#include "screens/SceneMaster.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

namespace
{
constexpr float FRAME = 1.0f / 60.0f;
// Long enough for a whole run to reach its result, and for the slowest show animation.
constexpr long RUN_FRAMES = 60L * 60 * 5;
constexpr long SETTLE_FRAMES = 60L * 20;

SceneID ScreenId(const std::string& name)
{
    for (SceneID id : {SceneID::Home, SceneID::Result, SceneID::RewardSkin, SceneID::ChestRoom, SceneID::Shop,
                       SceneID::Settings})
        if (name == SceneName(id)) return id;
    return SceneID::Main;
}

// Runs frames until `done` holds or `limit` frames have passed; false on the limit or a signal.
template <class F> bool RunUntil(GameSession& session, Bot* bot, long limit, F&& done)
{
    for (long f = 0; f < limit && !QuitSignalled(); ++f)
    {
        if (done()) return true;
        session.Input().BeginFrame();
        if (bot) bot->Step(session.World(), session.Input());
        session.Frame(FRAME);
    }
    return done();
}

// Opens the screen as the game would: Home comes up with the run; the result screen at the end of a
// run the bot plays; the others over the level that waits at its start, in place of Home.
bool OpenScreen(GameSession& session, const LaunchOptions& options, std::string& error)
{
    sq::World& world = session.World();
    const std::string& name = options.shotScreen;
    if (!world.resources().Exists("Scenes/" + name, ".json"))
    {
        error = "no layout for the screen " + name + " (Scenes/" + name + ".json)";
        return false;
    }
    if (!RunUntil(session, nullptr, RUN_FRAMES, [&] { return world.IsSceneLoaded("Home"); }))
    {
        error = "the Home screen never opened";
        return false;
    }
    if (name == "Home") return true;
    if (name == "Result")
    {
        // A won run unless the command names its own bot.
        Bot bot(options.shotBotGiven ? options.bot : "strong");
        if (!RunUntil(session, &bot, RUN_FRAMES, [&] { return world.IsSceneLoaded("Result"); }))
        {
            error = "the run never reached the result screen";
            return false;
        }
        return true;
    }
    SceneMaster* master = SceneMaster::Instance();
    if (!master)
    {
        error = "no screen loader";
        return false;
    }
    master->CloseScene(SceneID::Home);
    master->OpenScene(ScreenId(name));
    if (!RunUntil(session, nullptr, RUN_FRAMES, [&] { return world.IsSceneLoaded(name); }))
    {
        error = "the screen " + name + " did not load";
        return false;
    }
    return true;
}

// Waits until the screen's show animations and every tween of its own that ends by itself are done.
void Settle(GameSession& session, const std::string& name)
{
    sq::World& world = session.World();
    long frames = 0;
    bool settled = RunUntil(session, nullptr, SETTLE_FRAMES,
                            [&]
                            {
                                // Two frames at least: the screen's first layout and first draw list.
                                if (frames++ < 2) return false;
                                sq::Scene* scene = world.GetScene(name);
                                return sq::UIAnim::Running(world) == 0 &&
                                       (!scene || sq::Tweens::Of(world).FiniteActiveIn(scene) == 0);
                            });
    if (!settled)
        std::cerr << "squishlane: the " << name << " screen was still animating after " << SETTLE_FRAMES / 60
                  << " s; pictured as it is\n";
}
} // namespace

const std::vector<std::string>& ShotScreens()
{
    static const std::vector<std::string> names{"Home",      "Result", "RewardSkin",
                                                "ChestRoom", "Shop",   "Settings"};
    return names;
}

int RunShot(const LaunchOptions& options)
{
    // A picture needs no display: SDL's offscreen driver gives a GL context through EGL.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GameSession session(options);
    std::string error;
    if (!session.Start(true, error) ||
        (!options.screen.empty() && !ShowOnlyScreen(session, options.screen, error)))
    {
        std::cerr << "squishlane: " << error << "\n";
        return 1;
    }
    if (!options.shotScreen.empty())
    {
        if (!OpenScreen(session, options, error))
        {
            std::cerr << "squishlane: " << error << "; no picture written\n";
            session.Quit();
            return 1;
        }
        Settle(session, options.shotScreen);
    }
    else
    {
        Bot bot(options.bot);
        // A screen shown on its own (the sandbox) is pictured as it is: nobody presses its buttons.
        RunUntil(session, options.screen.empty() ? &bot : nullptr, options.shotFrame, [] { return false; });
    }

    sq::Window window;
    if (!window.Open("Squishlane", options.width, options.height, false))
    {
        std::cerr << "squishlane: cannot render offscreen (" << window.Error() << "); no picture written\n";
        return 1;
    }
    sq::GlView view;
    view.SetSamples(options.msaa);
    if (!view.Init(error))
    {
        std::cerr << "squishlane: " << error << "\n";
        return 1;
    }
    if (!view.Draw(session.World(), options.width, options.height))
    {
        std::cerr << "squishlane: the driver refuses an offscreen target of " << options.width << "x"
                  << options.height << "\n";
        return 1;
    }
    std::vector<uint8_t> pixels = view.Read();
    // The dump describes the frame just drawn: no frame runs in between.
    std::string dump =
        options.uiJson.empty() ? std::string() : sq::UISystem::DumpLayout(session.World()).dump(1);
    session.Quit();
    if (!stbi_write_png(options.out.c_str(), options.width, options.height, 4, pixels.data(),
                        options.width * 4))
    {
        std::cerr << "squishlane: cannot write " << options.out << "\n";
        return 1;
    }
    if (!options.uiJson.empty())
    {
        std::ofstream file(options.uiJson);
        file << dump << "\n";
        if (!file)
        {
            std::cerr << "squishlane: cannot write " << options.uiJson << "\n";
            return 1;
        }
    }
    return 0;
}
