#include "tools/sfxsynth/WavWriter.h"

#include <cstdio>

namespace sfxsynth
{
namespace
{
// WAV is little-endian whatever the host is.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}
} // namespace

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRateHz)
{
    const uint32_t channels = 1, bytesPerSample = 2;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * bytesPerSample);
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + dataBytes);
    PutTag(bytes, "RIFF");
    Put32(bytes, 36 + dataBytes);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    Put32(bytes, 16);
    Put16(bytes, 1); // PCM
    Put16(bytes, channels);
    Put32(bytes, static_cast<uint32_t>(sampleRateHz));
    Put32(bytes, static_cast<uint32_t>(sampleRateHz) * channels * bytesPerSample);
    Put16(bytes, channels * bytesPerSample);
    Put16(bytes, bytesPerSample * 8);
    PutTag(bytes, "data");
    Put32(bytes, dataBytes);
    for (int16_t s : samples)
        Put16(bytes, static_cast<uint16_t>(s));

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
} // namespace sfxsynth
