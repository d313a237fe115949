// Resource names resolve to files under the assets folder only: plain relative names that exist
// are found, anything that could leave the folder or is not a file is refused.

#include "platform/resources/Resources.h"

#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

TEST(Resources, OnlyPlainRelativeNamesOfFilesInsideTheFolderResolve)
{
    // The assets folder sits inside the scratch folder, so that "../outside" has a file to find.
    ScratchDir scratch;
    const fs::path root = scratch / "assets";
    fs::create_directories(root / "Levels" / "Sub");
    fs::create_directories(root / "Folder.json");
    for (const char* file : {"Levels/Level1.json", "Levels/Sub/Deep.json", "Top.json", "Levels/..x.json"})
        std::ofstream(root / file) << "{}";
    std::ofstream(scratch / "outside.json") << "{}";
    sq::Resources resources;
    resources.SetRoot(root);

    const struct
    {
        const char* name;
        bool found;
    } cases[] = {
        {"Levels/Level1", true},
        {"Levels/Sub/Deep", true},
        {"Top", true},
        {"Levels//Level1", true},
        {"Levels/..x", true},
        {"Levels/Missing", false},
        {"Folder", false},
        {"", false},
        {"/Top", false},
        {"../outside", false},
        {"Levels/../Top", false},
        {"./Top", false},
        {"Levels/./Level1", false},
        {"Levels/Sub/../../Top", false},
        {"Levels\\Level1", false},
        {"..", false},
        {".", false},
    };
    for (const auto& c : cases)
    {
        const fs::path resolved = resources.Resolve(c.name, ".json");
        EXPECT_EQ(!resolved.empty(), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(resolved, root / (std::string(c.name) + ".json")) << c.name;
        }
    }
    EXPECT_TRUE(resources.Resolve(std::string("Top\0.json", 9), "").empty()) << "a NUL inside the name";
}
