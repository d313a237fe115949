/*
 * Lays out the 44-byte header and the samples in one memory block through a moving write pointer,
 * then hands the block to the disk in a single write.
 */
#include "tools/sfxsynth/WavWriter.h"

#include <cstdio>
#include <cstring>

namespace sfxsynth
{
namespace
{
// WAV is little-endian whatever the host is. Writes into a buffer sized up front.
struct LittleEndianWriter
{
    uint8_t* at;
    void U16(uint32_t v)
    {
        *at++ = static_cast<uint8_t>(v & 0xFF);
        *at++ = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Tag(const char* tag)
    {
        std::memcpy(at, tag, 4);
        at += 4;
    }
};
} // namespace

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRateHz)
{
    const uint32_t channels = 1, bytesPerSample = 2, headerBytes = 44;
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * bytesPerSample);
    std::vector<uint8_t> bytes(headerBytes + dataBytes);
    LittleEndianWriter out{bytes.data()};
    out.Tag("RIFF");
    // Counts what follows this field, hence 8 less than the file: one second at 44100 Hz has 88200
    // data bytes and stores 88236.
    out.U32(headerBytes - 8 + dataBytes);
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.U32(16);
    out.U16(1); // PCM
    out.U16(channels);
    out.U32(static_cast<uint32_t>(sampleRateHz));
    out.U32(static_cast<uint32_t>(sampleRateHz) * channels * bytesPerSample);
    out.U16(channels * bytesPerSample);
    out.U16(bytesPerSample * 8);
    out.Tag("data");
    out.U32(dataBytes);
    for (int16_t s : samples)
        out.U16(static_cast<uint16_t>(s));

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes and can fail even after a full fwrite, so its result counts;
    // it stands before && so that the file is closed either way.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
} // namespace sfxsynth
