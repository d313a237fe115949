#pragma once
// The level catalogue: catalogue level k is the template "Levels/Level<k>", k = 1..60, repeating.

#include "core/Singleton.h"

#include <cstdint>

namespace sq
{
class Template;
}

class AssetManager : public Singleton<AssetManager>
{
public:
    static constexpr const char* TYPE = "AssetManager";
    static constexpr int levelCount = 60;

    // The template of the profile's current level, wrapped into the catalogue.
    const sq::Template* GetLevel();
    // The template "Levels/Level<level>", without wrapping; null when missing (logged).
    const sq::Template* GetLevel(int level);
    // The catalogue index 1..60 of a profile level number (the remainder keeps the dividend's sign).
    // The catalogue repeats; a level below 1 (only from a damaged record) plays the first one.
    static int CatalogueIndex(int profileLevel)
    {
        const int64_t level = profileLevel < 1 ? 1 : profileLevel;
        return static_cast<int>((level - 1) % levelCount) + 1;
    }
};
