// skinpreview: renders the preview picture of every skin in the catalogue ("ShopData") from its
// model template ("Skins/<id>") into Skins/Preview/<id>.png, with the game's own renderer
// offscreen: the figure seen from the front, a little from the right and above, on a transparent
// background. Software rendering draws the same pixels every run, so the committed previews can
// be rebuilt and checked.

#include "platform/core/Log.h"
#include "platform/render/Renderers.h"
#include "platform/render/Shapes.h"
#include "platform/render/gl/GlView.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"
#include "platform/window/Window.h"
#include "profile/ShopData.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <stb_image_write.h>
#include <system_error>
#include <thread>

namespace
{
// The world-space box around every drawn shape of the model, so hats, ears and halos stay in frame.
bool ModelBounds(const sq::SceneObject& root, sq::Vector3& lo, sq::Vector3& hi)
{
    bool any = false;
    std::vector<sq::MeshFilter*> filters;
    root.GetComponentsInChildren(filters);
    for (sq::MeshFilter* f : filters)
    {
        const sq::Mesh* mesh = f->sharedMesh ? f->sharedMesh.get() : sq::BuiltinShape(f->shape);
        if (!mesh) continue;
        const sq::Vector3 c = mesh->bounds.center, e = mesh->bounds.extents;
        for (int k = 0; k < 8; ++k)
        {
            const sq::Vector3 corner(c.x + (k & 1 ? e.x : -e.x), c.y + (k & 2 ? e.y : -e.y),
                                     c.z + (k & 4 ? e.z : -e.z));
            const sq::Vector3 w = f->Object()->transform.TransformPoint(corner);
            lo = any ? glm::min(lo, w) : w;
            hi = any ? glm::max(hi, w) : w;
            any = true;
        }
    }
    return any;
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Renders the skins' preview pictures (RGBA PNG, transparent background)."};
    std::string assets;
    std::string outDir;
    std::vector<std::string> only;
    int size = 256;
    app.add_option("--assets", assets, "Assets directory (default: the game's)");
    app.add_option("--out", outDir, "Directory for the pictures (default: <assets>/Skins/Preview)");
    app.add_option("--only", only, "Render just these skin ids");
    app.add_option("--size", size, "Side of the picture in pixels")->check(CLI::Range(16, 2048));
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        return app.exit(e);
    }
    catch (const CLI::ParseError& e)
    {
        fmt::print(stderr, "skinpreview: {}\n", e.what());
        return 2;
    }

    sq::World world;
    world.MakeCurrent();
    if (!assets.empty()) world.resources().SetRoot(assets);
    const std::filesystem::path root = world.resources().Root();
    if (outDir.empty()) outDir = (root / "Skins" / "Preview").string();

    const ShopData* catalogue = world.resources().LoadAsset<ShopData>("ShopData");
    if (!catalogue)
    {
        fmt::print(stderr, "skinpreview: no usable catalogue ShopData in {}\n", root.string());
        return 1;
    }
    for (const std::string& id : only)
        if (std::find(catalogue->skinList.begin(), catalogue->skinList.end(), id) ==
            catalogue->skinList.end())
        {
            fmt::print(stderr, "skinpreview: '{}' is not in the catalogue\n", id);
            return 2;
        }

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec)
    {
        fmt::print(stderr, "skinpreview: cannot create '{}': {}\n", outDir, ec.message());
        return 1;
    }
    // No display is needed: SDL's offscreen driver gives a GL context through EGL.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sq::Window window;
    if (!window.Open("skinpreview", size, size, false))
    {
        fmt::print(stderr, "skinpreview: cannot render offscreen: {}\n", window.Error());
        return 1;
    }
    sq::GlView view;
    std::string error;
    if (!view.Init(error))
    {
        fmt::print(stderr, "skinpreview: {}\n", error);
        return 1;
    }
    view.Renderer().SetDrawUi(false);
    world.CreateScene("Preview");
    sq::RenderSettings& look = sq::RenderSettings::Current();
    look.fog = false;
    look.ambientLight = {0.55f, 0.55f, 0.6f, 1.0f};
    sq::SceneObject* cameraObject = world.CreateObject("PreviewCamera");
    auto* camera = cameraObject->AddComponent<sq::Camera>();
    camera->fieldOfView = 30.0f;
    camera->backgroundColor = {0.0f, 0.0f, 0.0f, 0.0f}; // a flat, transparent clear
    // Seen from the front, a little to the right and above.
    const sq::Vector3 viewDirection = glm::normalize(sq::Vector3(1.3f, 1.15f, 4.6f));
    sq::SceneObject* sun = world.CreateObject("PreviewLight");
    auto* light = sun->AddComponent<sq::Light>();
    light->color = {1.0f, 0.97f, 0.92f, 1.0f};
    light->intensity = 1.0f;
    sun->transform.SetRotation(sq::Euler(40.0f, 200.0f, 0.0f));
    int status = 0;
    for (const std::string& id : catalogue->skinList)
    {
        if (!only.empty() && std::find(only.begin(), only.end(), id) == only.end()) continue;
        const sq::Template* model = world.resources().LoadTemplate(world, "Skins/" + id);
        if (!model)
        {
            fmt::print(stderr, "skinpreview: Skins/{}: no usable template\n", id);
            status = 1;
            continue;
        }
        sq::SceneObject* instance = model->Instantiate(world);
        world.Frame(0.0f); // the model's components wake and dress it as in the game
        // The camera fits the sphere around the model's box, whatever the skin wears on top.
        sq::Vector3 lo(0.0f), hi(0.0f);
        if (!ModelBounds(*instance, lo, hi)) lo = hi = sq::Vector3(0.0f, 1.0f, 0.0f);
        const sq::Vector3 target = (lo + hi) * 0.5f;
        const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.5f);
        const float halfFov = camera->fieldOfView * 0.5f * 3.14159265f / 180.0f;
        const sq::Vector3 eye = target + viewDirection * (radius / std::sin(halfFov) * 1.02f);
        cameraObject->transform.SetPosition(eye);
        cameraObject->transform.SetRotation(sq::LookRotation(target - eye));
        if (!view.Draw(world, size, size))
        {
            fmt::print(stderr, "skinpreview: the driver refuses a {}x{} target\n", size, size);
            return 1;
        }
        std::vector<uint8_t> rgba = view.Read();
        std::string file = (std::filesystem::path(outDir) / (id + ".png")).string();
        if (!stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4))
        {
            fmt::print(stderr, "skinpreview: cannot write '{}'\n", file);
            status = 1;
        }
        else
            fmt::print("{:<10} {} triangles  {}\n", id, view.Renderer().Stats().triangles, file);
        world.Destroy(instance);
        world.Frame(0.0f);
    }
    return status;
}
