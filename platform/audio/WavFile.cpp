/*
 * Turns a WAV file into 16-bit samples in two stages. ReadLayout walks the chunks and validates
 * the format, leaving a Layout that says where the samples lie and how they are stored.
 * ReadWavHeader stops there and derives the frame count; ReadWav goes on to fetch the data and
 * convert it. Both rely on the layout checks for a non-zero frame size and for an encoding the
 * conversion loop knows.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sq
{
namespace
{
// Builds the value byte by byte, so it does not depend on the machine's byte order: 44 AC 00 00 in
// hex gives 44100. The top byte is widened to unsigned first, as shifting it as an int could run
// into the sign bit.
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

// Where the samples are and how they are stored, from the chunk headers and the format chunk
// alone: the samples are read (or not) by the caller.
struct Layout
{
    // A format of 0 doubles as "no format chunk seen yet", which ReadLayout tests after its walk.
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t dataAt = 0, dataBytes = 0;
};

bool ReadLayout(std::ifstream& file, Layout& out, std::string& error)
{
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (end < 0)
    {
        error = "cannot read the file";
        return false;
    }
    const size_t size = static_cast<size_t>(end);
    if (size > MAX_FILE_BYTES)
    {
        error = "larger than a sound effect can be";
        return false;
    }
    // Clears the stream's state first, because an earlier read that hit the end would make later
    // ones fail. True only when all `count` bytes arrived.
    auto readAt = [&file](size_t at, unsigned char* to, size_t count)
    {
        file.clear();
        file.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(file.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(count)));
    };
    unsigned char head[12];
    if (size < 12 || !readAt(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }

    bool found = false;
    for (size_t at = 12; at + 8 <= size;)
    {
        unsigned char chunk[8];
        if (!readAt(at, chunk, sizeof chunk))
        {
            error = "cannot read the file";
            return false;
        }
        uint32_t length = Le32(chunk + 4);
        // Cannot wrap below zero: the loop condition guarantees that the 8 header bytes fit in the
        // file.
        size_t available = size - (at + 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16 || available < 16)
            {
                error = "the format chunk is too short";
                return false;
            }
            unsigned char body[40];
            // Reads what the chunk claims, what the file holds or 40 bytes, whichever is least.
            // The check above makes that at least 16, enough for the fields up to `bits`; the
            // extensible branch checks for 40 before it reads further.
            if (!readAt(at + 8, body, std::min<size_t>({length, available, sizeof body})))
            {
                error = "cannot read the file";
                return false;
            }
            out.format = Le16(body);
            out.channels = Le16(body + 2);
            out.rate = Le32(body + 4);
            out.blockAlign = Le16(body + 12);
            out.bits = Le16(body + 14);
            if (out.format == FORMAT_EXTENSIBLE)
            {
                if (length < 40 || available < 40)
                {
                    error = "the extensible format chunk is too short";
                    return false;
                }
                out.format = Le16(body + 24); // the sub-format's first two bytes name the encoding
            }
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            out.dataAt = at + 8;
            out.dataBytes = std::min<size_t>(length, available); // a cut-off file keeps what it has
            found = true;
            // The walk ends at the samples, so a format chunk placed after them is not seen and
            // the file is refused for having none.
            break;
        }
        if (length > available) break;
        // A chunk of 5 bytes at offset 12 puts the next one at 12 + 8 + 5 + 1 = 26. The sum cannot
        // overflow, since length is within the file and the file within MAX_FILE_BYTES.
        at += 8 + length + (length & 1u); // chunks are padded to even sizes
    }
    if (out.format == 0)
    {
        error = "no format chunk";
        return false;
    }
    if (!found)
    {
        error = "no data chunk";
        return false;
    }
    const bool pcm =
        out.format == FORMAT_PCM && (out.bits == 8 || out.bits == 16 || out.bits == 24 || out.bits == 32);
    const bool floats = out.format == FORMAT_FLOAT && out.bits == 32;
    if (!pcm && !floats)
    {
        error = "an unsupported encoding (format " + std::to_string(out.format) + ", " +
                std::to_string(out.bits) + " bits)";
        return false;
    }
    // Stereo at 16 bits must have frames of 4 bytes. With at least one channel and 8 bits, passing
    // this makes blockAlign non-zero, which both readers need to divide by it; the bound on the
    // rate lets it fit an int.
    if (out.channels == 0 || out.rate == 0 || out.rate > 384000 ||
        out.blockAlign != out.channels * (out.bits / 8u))
    {
        error = "an unusable channel count, rate or frame size";
        return false;
    }
    return true;
}

bool Open(const std::string& path, std::ifstream& file, std::string& error)
{
    file.open(path, std::ios::binary);
    if (!file) error = "cannot open the file";
    return static_cast<bool>(file);
}
} // namespace

bool ReadWavHeader(const std::string& path, WavSamples& out, std::string& error)
{
    std::ifstream file;
    Layout layout;
    if (!Open(path, file, error) || !ReadLayout(file, layout, error)) return false;
    out.sampleRate = static_cast<int>(layout.rate);
    out.channels = layout.channels;
    // Division drops an incomplete last frame: 10 bytes of 4-byte frames count as 2.
    out.frames = layout.dataBytes / layout.blockAlign;
    // A reused `out` would otherwise keep the samples of an earlier file.
    out.samples.clear();
    return true;
}

bool ReadWav(const std::string& path, WavSamples& out, std::string& error)
{
    std::ifstream file;
    Layout layout;
    if (!Open(path, file, error) || !ReadLayout(file, layout, error)) return false;
    const uint16_t channels = layout.channels, bits = layout.bits, blockAlign = layout.blockAlign;
    const bool pcm = layout.format == FORMAT_PCM;
    const bool floats = layout.format == FORMAT_FLOAT;
    const size_t sampleSize = bits / 8u;
    const size_t frames = layout.dataBytes / blockAlign;
    out.sampleRate = static_cast<int>(layout.rate);
    out.channels = channels;
    out.frames = frames;
    // `out` is filled in before the data is read, so its contents mean nothing after a false
    // return.
    out.samples.resize(frames * channels);
    file.clear();
    file.seekg(static_cast<std::streamoff>(layout.dataAt));
    if (bits == 16 && pcm && std::endian::native == std::endian::little)
    {
        // Already as the machine holds them: read straight into place.
        if (!file.read(reinterpret_cast<char*>(out.samples.data()),
                       static_cast<std::streamsize>(out.samples.size() * sizeof(int16_t))))
        {
            error = "cannot read the file";
            return false;
        }
        return true;
    }
    std::string bytes(frames * blockAlign, '\0');
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    {
        error = "cannot read the file";
        return false;
    }
    const auto* samples = reinterpret_cast<const unsigned char*>(bytes.data());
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
        // The bytes are copied because s need not be aligned for a float. Eight-bit samples are
        // unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
        if (floats)
            std::memcpy(&f, s, sizeof f);
        else if (bits == 8)
            f = static_cast<float>(s[0]) * (1.0f / 128.0f) - 1.0f;
        else
        {
            // A 24-bit sample goes into the upper three bytes, so its sign lands in bit 31 and one
            // divisor serves both widths. Bytes 00 00 40 in hex become 0x40000000, which is 0.5.
            uint32_t top = bits == 24
                               ? (static_cast<uint32_t>(s[0]) << 8) | (static_cast<uint32_t>(s[1]) << 16) |
                                     (static_cast<uint32_t>(s[2]) << 24)
                               : Le32(s);
            f = static_cast<float>(static_cast<int32_t>(top)) * (1.0f / 2147483648.0f);
        }
        // NaN and values at or past the limits are settled before the cast, which is undefined for
        // a float that does not fit. The rest is cut toward zero: 0.5 gives 16383.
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
