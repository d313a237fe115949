#pragma once
// Writes 16-bit PCM mono WAV files.

#include <cstdint>
#include <string>
#include <vector>

namespace sfxsynth
{
// False when the file cannot be written completely.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRateHz);
} // namespace sfxsynth
