// skinpreview: renders the preview picture of every skin in the catalogue ("ShopData") from its
// model template ("Skins/<id>") into Skins/Preview/<id>.png. The pictures depend only on the
// templates and this code, so the committed previews can be rebuilt and checked.

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/Template.h"
#include "profile/ShopData.h"
#include "tools/skinpreview/PreviewRenderer.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <stb_image_write.h>
#include <system_error>
#include <thread>

int main(int argc, char** argv)
{
    CLI::App app{"Renders the skins' preview pictures (RGBA PNG, transparent background)."};
    std::string assets;
    std::string outDir;
    std::vector<std::string> only;
    int size = 256;
    int threads = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    app.add_option("--assets", assets, "Assets directory (default: the game's)");
    app.add_option("--out", outDir, "Directory for the pictures (default: <assets>/Skins/Preview)");
    app.add_option("--only", only, "Render just these skin ids");
    app.add_option("--size", size, "Side of the picture in pixels")->check(CLI::Range(16, 2048));
    app.add_option("--threads", threads, "Worker threads")->check(CLI::Range(1, 64));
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
    world.CreateScene("Preview");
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
        skinpreview::PreviewRenderer renderer;
        std::vector<std::string> skipped;
        renderer.AddTree(*instance, world.resources(), skipped);
        for (const std::string& s : skipped)
            fmt::print(stderr, "skinpreview: Skins/{}: {} is not drawn\n", id, s);
        skinpreview::Image image = renderer.Render(size, threads);
        std::string file = (std::filesystem::path(outDir) / (id + ".png")).string();
        if (!stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4))
        {
            fmt::print(stderr, "skinpreview: cannot write '{}'\n", file);
            status = 1;
        }
        else
            fmt::print("{:<10} {} shapes  {}\n", id, renderer.Primitives().size(), file);
        world.Destroy(instance);
        world.Frame(0.0f);
    }
    return status;
}
