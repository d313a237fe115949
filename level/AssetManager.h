#pragma once
// The level catalogue: catalogue level k is the template "Levels/Level<k>", k = 1..60, repeating.

#include "core/Singleton.h"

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
    static int CatalogueIndex(int profileLevel) { return ((profileLevel - 1) % levelCount) + 1; }
};
