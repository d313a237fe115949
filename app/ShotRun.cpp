#include "app/GameSession.h"
#include "app/Runners.h"
#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/render/gl/GlView.h"
#include "platform/scene/World.h"
#include "platform/window/Window.h"
#include "run/Bot.h"

#include <cstdlib>
#include <iostream>
#include <stb_image_write.h>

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
    Bot bot(options.bot);
    for (long f = 0; f < options.shotFrame && !QuitSignalled(); ++f)
    {
        session.Input().BeginFrame();
        // A screen shown on its own is pictured as it is: nobody presses its buttons.
        if (options.screen.empty()) bot.Step(session.World(), session.Input());
        session.Frame(1.0f / 60.0f);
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
    session.Quit();
    if (!stbi_write_png(options.out.c_str(), options.width, options.height, 4, pixels.data(),
                        options.width * 4))
    {
        std::cerr << "squishlane: cannot write " << options.out << "\n";
        return 1;
    }
    return 0;
}
