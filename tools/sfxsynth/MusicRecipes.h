#pragma once
// The game's music: one loop per environment theme, each a recipe that renders 16-bit mono samples
// at MUSIC_RATE_HZ. Every note is written modulo the loop's length, so tails that ring past the
// end sound again at the start and the loop point cannot click.

#include <cstdint>
#include <string>
#include <vector>

namespace sfxsynth
{
// Half the effects' rate: the loops are long, and nothing in them needs more than 11 kHz.
constexpr int MUSIC_RATE_HZ = 22050;
// Every loop is finished to this loudness, well under the quietest effect, and kept off full scale.
constexpr double MUSIC_RMS_DBFS = -24.0;
constexpr double MUSIC_PEAK_LIMIT_DBFS = -1.0;

struct MusicRecipe
{
    std::string key; // the environment theme's name: the file stem the game plays
    std::string description;
    std::vector<int16_t> (*render)();
};

const std::vector<MusicRecipe>& AllMusic();
} // namespace sfxsynth
