// The sandbox: one element kind on a short straight road, or one screen, with nothing else of the
// game in the way, so that a newcomer can see a piece work before reading it. It plays over a
// scratch data folder and a memory store: trying things never touches the player's progress.

#include "app/GameSession.h"
#include "app/Runners.h"
#include "level/Element.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/input/InputState.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace
{
// Where the element stands along the road: far enough ahead to be seen whole before the run starts.
constexpr float ELEMENT_DISTANCE = 20.0f;
constexpr float ROAD_LENGTH = 60.0f;
// Frames for the level to come up with its Home screen, and for a screen to load.
constexpr int SCREEN_WAIT_FRAMES = 600;

std::vector<std::string> JsonNamesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
    {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

// The screens are the scene files, less the boot scene and the gameplay scene they sit on.
std::vector<std::string> ScreenNames()
{
    std::vector<std::string> names = JsonNamesIn(sq::Resources::DefaultRoot() / "Scenes");
    std::erase_if(names, [](const std::string& n) { return n == "Main" || n == "Gameplay"; });
    return names;
}

// An element kind: the template "Elements/<kind>", or the element template whose element is of
// the type `kind`. Found in a scratch world, whose log is held quiet; false when there is none.
bool FindElement(const std::string& kind, std::string& path, std::string& type)
{
    const bool wasOn = sq::Log::Enabled();
    sq::Log::SetEnabled(false);
    bool found = false;
    {
        sq::World world;
        world.MakeCurrent();
        world.CreateScene("Sandbox");
        for (const std::string& name : JsonNamesIn(world.resources().Root() / "Elements"))
        {
            const sq::Template* tpl = world.resources().LoadTemplate(world, "Elements/" + name);
            const sq::SceneObject* root = tpl ? tpl->Prototype() : nullptr;
            const Element* element = root ? root->GetComponent<Element>() : nullptr;
            if (!element || (name != kind && kind != element->TypeName())) continue;
            path = "Elements/" + name;
            type = element->TypeName();
            found = true;
            if (name == kind) break; // the template's own name wins over a type that several carry
        }
    }
    sq::Log::SetEnabled(wasOn);
    return found;
}

// A level of one straight road with the element on its centre line; the level appends its finish.
ordered_json ElementLevel(const std::string& path, const std::string& type)
{
    ordered_json element = {{"template", path},
                            {"name", "Sandbox"},
                            {"components", {{{"type", type}, {"position", ELEMENT_DISTANCE}}}}};
    ordered_json road = {
        {"template", "Sections/Road"},
        {"name", "Road"},
        {"components", {{{"type", "GroupPath"}, {"points", {{0, 0, 0}, {0, 0, ROAD_LENGTH}}}}}},
        {"children",
         {{{"template", "Environment/Floor"}},
          {{"template", "Environment/Roadside"}, {"position", {0, 0, 8}}},
          {{"template", "Environment/Backdrop"}},
          element}}};
    return {{"name", "Sandbox"},
            {"components", {{{"type", "Level"}, {"theme", 1}}}},
            {"children", {{{"template", "Environment/Looks/PurpleCity"}, {"name", "Look"}}, road}}};
}

// A fresh folder for the sandbox's data and level file, removed when the sandbox ends.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "squishlane-sandbox-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};
} // namespace

bool ShowOnlyScreen(GameSession& session, const std::string& name, std::string& error)
{
    sq::World& world = session.World();
    auto frameUntil = [&](auto done)
    {
        for (int f = 0; f < SCREEN_WAIT_FRAMES && !done() && !QuitSignalled(); ++f)
        {
            session.Input().BeginFrame();
            session.Frame(1.0f / 60.0f);
        }
        return done();
    };
    // The run opens Home over its level; the screen takes Home's place over the waiting level.
    if (!frameUntil([&] { return world.IsSceneLoaded("Home"); }))
    {
        error = "the Home screen never opened";
        return false;
    }
    if (name == "Home") return true;
    world.UnloadScene("Home");
    world.LoadScene(name, sq::LoadSceneMode::Additive);
    if (!frameUntil([&] { return world.IsSceneLoaded(name) && !world.HasPendingSceneOps(); }))
    {
        error = "the screen " + name + " did not load";
        return false;
    }
    return true;
}

int RunSandbox(const LaunchOptions& options, const std::string& element)
{
    LaunchOptions o = options;
    ScratchFolder scratch;
    if (scratch.Path().empty())
    {
        std::cerr << "squishlane: cannot make a scratch folder for the sandbox\n";
        return 1;
    }
    o.dataDir = scratch.Path().string();
    o.memoryStore = true;
    if (!o.screen.empty())
    {
        const std::vector<std::string> screens = ScreenNames();
        if (std::find(screens.begin(), screens.end(), o.screen) == screens.end())
        {
            std::cerr << "squishlane: no screen \"" << sq::LogText::Clean(o.screen)
                      << "\"; screens: " << Joined(screens) << "\n";
            return 2;
        }
    }
    else
    {
        std::string path, type;
        if (!FindElement(element, path, type))
        {
            std::cerr << "squishlane: no element kind \"" << sq::LogText::Clean(element)
                      << "\"; kinds: " << Joined(JsonNamesIn(sq::Resources::DefaultRoot() / "Elements"))
                      << " (or the type of one)\n";
            return 2;
        }
        o.levelFile = (scratch.Path() / "Sandbox.json").string();
        std::ofstream(o.levelFile) << ElementLevel(path, type).dump(1);
    }
    if (!o.out.empty()) return RunShot(o);
    if (o.headless) return RunHeadless(o);
    return RunWindow(o);
}
