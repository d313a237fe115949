#pragma once
// The game's sound effects, each a recipe that renders 16-bit mono samples at 44.1 kHz.

#include <cstdint>
#include <string>
#include <vector>

namespace sfxsynth
{
struct SfxRecipe
{
    std::string key; // the clip name the game plays, and the file stem
    std::string description;
    std::vector<int16_t> (*render)();
};

const std::vector<SfxRecipe>& AllRecipes();
} // namespace sfxsynth
