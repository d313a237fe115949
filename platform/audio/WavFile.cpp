#include "platform/audio/WavFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sq
{
namespace
{
uint32_t Le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// Clips are short sound effects; anything larger is not one.
constexpr size_t MAX_FILE_BYTES = 64u << 20;
} // namespace

bool ReadWav(const std::string& path, WavSamples& out, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open the file";
        return false;
    }
    std::string bytes;
    // Read at its size in one go where it has one: a music track is most of a megabyte, and a
    // string grown by appends copies it several times.
    std::error_code sizeError;
    const uintmax_t expected = std::filesystem::file_size(path, sizeError);
    if (!sizeError && expected <= MAX_FILE_BYTES) bytes.reserve(static_cast<size_t>(expected));
    char buffer[1 << 16];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
    {
        bytes.append(buffer, static_cast<size_t>(file.gcount()));
        if (bytes.size() > MAX_FILE_BYTES)
        {
            error = "larger than a sound effect can be";
            return false;
        }
    }
    if (file.bad())
    {
        error = "cannot read the file";
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }

    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    size_t sampleBytes = 0;
    for (size_t at = 12; at + 8 <= size;)
    {
        uint32_t length = Le32(data + at + 4);
        const unsigned char* body = data + at + 8;
        size_t available = size - (at + 8);
        if (std::memcmp(data + at, "fmt ", 4) == 0)
        {
            if (length < 16 || available < 16)
            {
                error = "the format chunk is too short";
                return false;
            }
            format = Le16(body);
            channels = Le16(body + 2);
            rate = Le32(body + 4);
            blockAlign = Le16(body + 12);
            bits = Le16(body + 14);
            if (format == FORMAT_EXTENSIBLE)
            {
                if (length < 40 || available < 40)
                {
                    error = "the extensible format chunk is too short";
                    return false;
                }
                format = Le16(body + 24); // the sub-format's first two bytes name the encoding
            }
        }
        else if (std::memcmp(data + at, "data", 4) == 0)
        {
            samples = body;
            sampleBytes = std::min<size_t>(length, available); // a cut-off file keeps what it has
            break;
        }
        if (length > available) break;
        at += 8 + length + (length & 1u); // chunks are padded to even sizes
    }
    if (format == 0)
    {
        error = "no format chunk";
        return false;
    }
    if (!samples)
    {
        error = "no data chunk";
        return false;
    }
    const bool pcm = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floats = format == FORMAT_FLOAT && bits == 32;
    if (!pcm && !floats)
    {
        error = "an unsupported encoding (format " + std::to_string(format) + ", " + std::to_string(bits) +
                " bits)";
        return false;
    }
    const size_t sampleSize = bits / 8u;
    if (channels == 0 || rate == 0 || rate > 384000 || blockAlign != channels * sampleSize)
    {
        error = "an unusable channel count, rate or frame size";
        return false;
    }

    const size_t frames = sampleBytes / blockAlign;
    out.sampleRate = static_cast<int>(rate);
    out.channels = channels;
    out.samples.resize(frames * channels);
    if (bits == 16 && pcm && std::endian::native == std::endian::little)
    {
        // Already as the machine holds them.
        std::memcpy(out.samples.data(), samples, out.samples.size() * sizeof(int16_t));
        return true;
    }
    for (size_t i = 0; i < out.samples.size(); ++i)
    {
        const unsigned char* s = samples + i * sampleSize;
        if (bits == 16 && pcm)
        {
            out.samples[i] = static_cast<int16_t>(Le16(s));
            continue;
        }
        // The others go through a float in -1..1, as the audio library converts them.
        float f;
        if (floats)
            std::memcpy(&f, s, sizeof f);
        else if (bits == 8)
            f = static_cast<float>(s[0]) * (1.0f / 128.0f) - 1.0f;
        else
        {
            uint32_t top = bits == 24
                               ? (static_cast<uint32_t>(s[0]) << 8) | (static_cast<uint32_t>(s[1]) << 16) |
                                     (static_cast<uint32_t>(s[2]) << 24)
                               : Le32(s);
            f = static_cast<float>(static_cast<int32_t>(top)) * (1.0f / 2147483648.0f);
        }
        int16_t v;
        if (f != f)
            v = 0;
        else if (f >= 1.0f)
            v = 32767;
        else if (f <= -1.0f)
            v = -32768;
        else
            v = static_cast<int16_t>(f * 32767.0f);
        out.samples[i] = v;
    }
    return true;
}
} // namespace sq
