#pragma once
// The level catalogue and the choice of the level a run plays. Catalogue level k is the template
// "Levels/Level<k>", k = 1..60, repeating; a profile level past 60 plays the catalogue again.

#include "core/Singleton.h"

#include <cstdint>
#include <string>

namespace sq
{
class Template;
class World;
} // namespace sq

// The template a run plays and where it came from (a file or a resource path), for the report.
struct LevelChoice
{
    const sq::Template* level = nullptr; // null when it cannot be loaded (already logged)
    std::string source;
};

class AssetManager : public Singleton<AssetManager>
{
public:
    static constexpr const char* TYPE = "AssetManager";
    static constexpr int levelCount = 60;

    // The template of the profile's current level, wrapped into the catalogue.
    const sq::Template* GetLevel();
    // The template "Levels/Level<level>", without wrapping; null when missing (logged).
    const sq::Template* GetLevel(int level);
    // The catalogue repeats; a level below 1 (only from a damaged record) plays the first one.
    static int CatalogueIndex(int profileLevel)
    {
        const int64_t level = profileLevel < 1 ? 1 : profileLevel;
        return static_cast<int>((level - 1) % levelCount) + 1;
    }
    // The resource path of catalogue level `level`, without wrapping.
    static std::string LevelPath(int level);

    // The level a run plays, first match: the file of `--level-file`, catalogue level `--level N`
    // (not wrapped), the gameplay scene's own template when it names one, else the profile's level
    // wrapped into the catalogue (level 1 without a profile).
    static LevelChoice Choose(sq::World& world, const std::string& sceneTemplate);
    // Catalogue level 1, what a window falls back to when the chosen level cannot be built.
    static LevelChoice First(sq::World& world);
    // The level number a run counts as: `--level N` when given, else the profile's level.
    static int RunLevelNumber();
};
