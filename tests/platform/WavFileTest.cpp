// Our WAVE reader against the audio library's own loader and converter, on the shipped clips and
// on files of every encoding it reads: the recording backend must hear what the mixer would play.
#include "platform/audio/WavFile.h"

#include "tests/support/ScratchDir.h"

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace sq;

namespace
{
// SDL_LoadWAV and SDL_ConvertAudio to signed 16 bits, as the recording backend once did.
std::vector<int16_t> ThroughSdl(const std::string& path, int& rate, int& channels)
{
    // The out parameters are written only once the clip has loaded and converted. A failure
    // returns an empty vector and leaves them alone, so callers check for samples before they
    // trust the rate or channels.
    SDL_AudioSpec format;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &format, &data, &length)) return {};
    SDL_AudioCVT cvt;
    // SDL answers 0 here when the clip is already signed 16-bit, and the loaded bytes are then the
    // result. The rate and channel count are the same on both sides, so only the sample format is
    // converted.
    int built = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS,
                                  format.channels, format.freq);
    // SDL converts in place, so the buffer needs room for the largest intermediate stage, len_mult
    // times the source. Going from 8 to 16 bits, for example, doubles the data.
    std::vector<Uint8> bytes(static_cast<size_t>(length) * static_cast<size_t>(built ? cvt.len_mult : 1));
    std::memcpy(bytes.data(), data, length);
    SDL_FreeWAV(data);
    size_t converted = length;
    if (built)
    {
        cvt.buf = bytes.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) return {};
        converted = static_cast<size_t>(cvt.len_cvt);
    }
    rate = format.freq;
    channels = format.channels;
    // The division rounds down, so trailing bytes that do not fill a frame are dropped before the
    // copy.
    size_t frames = converted / (sizeof(int16_t) * format.channels);
    std::vector<int16_t> out(frames * format.channels);
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(int16_t));
    return out;
}

// Appends the low byte first whatever the host's byte order, as RIFF requires: 0x1234 becomes 34
// 12.
void Put16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// Builds a whole file in memory with a 16-byte format chunk, an odd-sized chunk to skip, then the
// samples, which must already be encoded and interleaved by the caller.
std::string Wave(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& samples)
{
    std::string fmt;
    Put16(fmt, format);
    Put16(fmt, channels);
    Put32(fmt, rate);
    // Bytes per second, then bytes per frame: 16-bit stereo at 22050 gives 88200 and 4.
    Put32(fmt, rate * channels * bits / 8);
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, bits);
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    body += "LIST"; // a chunk to step over, of odd length
    Put32(body, 3);
    // The explicit length keeps the zero byte. RIFF pads odd chunks to an even offset without
    // counting the pad, so the size says 3 while 4 bytes are stored, and a reader that forgets the
    // pad misses the data chunk.
    body += std::string("abc\0", 4);
    body += "data";
    Put32(body, static_cast<uint32_t>(samples.size()));
    body += samples;
    std::string file = "RIFF";
    // The RIFF size counts what follows it, including the WAVE tag, but not the 8 bytes of tag and
    // size before it.
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}
// The header alone must say what the whole read does: the recording backend times a music track by it.
void ExpectHeaderAgrees(const std::string& path, const WavSamples& whole)
{
    WavSamples header;
    std::string error;
    ASSERT_TRUE(ReadWavHeader(path, header, error)) << error;
    EXPECT_EQ(header.sampleRate, whole.sampleRate);
    EXPECT_EQ(header.channels, whole.channels);
    EXPECT_EQ(header.frames, whole.frames);
    // A frame holds one sample for each channel, so a stereo clip has twice as many samples as
    // frames.
    EXPECT_EQ(whole.frames * static_cast<size_t>(whole.channels), whole.samples.size());
    EXPECT_TRUE(header.samples.empty());
}

} // namespace

TEST(WavFile, TheShippedClipsAndTracksReadAsTheAudioLibraryReadsThem)
{
    for (const char* folder : {"/Sounds", "/Music"})
    {
        // Counts the clips compared, so that a folder without any .wav files fails instead of
        // passing with nothing checked.
        int checked = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(SQ_ASSETS_DIR) + folder))
        {
            if (entry.path().extension() != ".wav") continue;
            SCOPED_TRACE(entry.path().string());
            WavSamples ours;
            std::string error;
            ASSERT_TRUE(ReadWav(entry.path().string(), ours, error)) << error;
            int rate = 0, channels = 0;
            std::vector<int16_t> theirs = ThroughSdl(entry.path().string(), rate, channels);
            ASSERT_FALSE(theirs.empty()) << SDL_GetError();
            EXPECT_EQ(ours.sampleRate, rate);
            EXPECT_EQ(ours.channels, channels);
            EXPECT_EQ(ours.samples, theirs);
            ExpectHeaderAgrees(entry.path().string(), ours);
            ++checked;
        }
        EXPECT_GT(checked, 0) << folder;
    }
}

TEST(WavFile, EveryEncodingItReadsComesOutWithinOneStepOfTheAudioLibrary)
{
    ScratchDir scratch;
    // A ramp over the whole range, both ends included, in each encoding.
    const int frames = 257;
    struct Case
    {
        const char* name;
        uint16_t format, channels, bits;
    };
    for (Case c : {Case{"u8", 1, 1, 8}, Case{"s16-stereo", 1, 2, 16}, Case{"s24", 1, 1, 24},
                   Case{"s32", 1, 2, 32}, Case{"f32", 3, 1, 32}})
    {
        SCOPED_TRACE(c.name);
        std::string samples;
        for (int i = 0; i < frames * c.channels; ++i)
        {
            // The ramp restarts after 257 samples, so a stereo file holds two ramps one after the
            // other, interleaved across both channels. The first sample is thus the minimum and
            // the last the maximum for either channel count.
            double t = static_cast<double>(i % frames) / (frames - 1); // 0..1
            if (c.bits == 8)
                samples += static_cast<char>(static_cast<int>(std::lround(t * 255.0)));
            else if (c.format == 3)
            {
                float f = static_cast<float>(t * 2.0 - 1.0);
                uint32_t bitsOf;
                std::memcpy(&bitsOf, &f, 4);
                Put32(samples, bitsOf);
            }
            else
            {
                double top = c.bits == 16 ? 32767.0 : c.bits == 24 ? 8388607.0 : 2147483647.0;
                // Maps 0..1 onto the full signed range, which has one more value below zero than
                // above. For 16 bits, t = 0 gives -32768 and t = 1 gives 65535 - 32768 = 32767.
                auto v = static_cast<int64_t>(std::llround(t * (2.0 * top + 1.0) - top - 1.0));
                // Writes the low bytes first. The unsigned cast keeps the two's complement bits,
                // so -32768 in 16 bits comes out as 00 80.
                for (int b = 0; b < c.bits / 8; ++b)
                    samples += static_cast<char>((static_cast<uint64_t>(v) >> (8 * b)) & 0xFF);
            }
        }
        const std::string path = (scratch / (std::string(c.name) + ".wav")).string();
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before either reader opens it.
        std::ofstream(path, std::ios::binary) << Wave(c.format, c.channels, 22050, c.bits, samples);

        WavSamples ours;
        std::string error;
        ASSERT_TRUE(ReadWav(path, ours, error)) << error;
        int rate = 0, channels = 0;
        std::vector<int16_t> theirs = ThroughSdl(path, rate, channels);
        ASSERT_EQ(theirs.size(), static_cast<size_t>(frames * c.channels)) << SDL_GetError();
        EXPECT_EQ(ours.sampleRate, 22050);
        EXPECT_EQ(ours.channels, c.channels);
        ASSERT_EQ(ours.samples.size(), theirs.size());
        for (size_t i = 0; i < theirs.size(); ++i)
            ASSERT_LE(std::abs(ours.samples[i] - theirs[i]), 1) << "sample " << i;
        EXPECT_EQ(ours.samples.front(), -32768);
        // The top 8-bit value 255 is 127 above the midpoint, and 127 * 256 = 32512. Both limits
        // leave one step for rounding.
        EXPECT_GE(ours.samples.back(), c.bits == 8 ? 32511 : 32766); // 8 bits reach 127/128 of full scale
        ExpectHeaderAgrees(path, ours);
    }
}

TEST(WavFile, MalformedFilesSayWhatIsWrong)
{
    ScratchDir scratch;
    std::string pcm;
    for (int i = 0; i < 8; ++i)
        Put16(pcm, static_cast<uint16_t>(i * 1000));
    const std::string good = Wave(1, 1, 44100, 16, pcm);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string noData = good.substr(0, good.find("data"));
    std::string wrongFrame = good;
    // The format chunk's contents start at byte 20, after the 12-byte RIFF header and an 8-byte
    // chunk header. The frame size lies 12 bytes in, and is 2 for 16-bit mono.
    wrongFrame[32] = 3; // block align no longer channels times sample size
    std::string adpcm = good;
    adpcm[20] = 2;
    for (const Case& c :
         {Case{"text", "plain words", "not a RIFF WAVE"}, Case{"no-data", noData, "no data chunk"},
          Case{"frame", wrongFrame, "frame size"}, Case{"adpcm", adpcm, "unsupported encoding"},
          Case{"no-format", good.substr(0, 12) + good.substr(good.find("data")), "no format chunk"}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = (scratch / (std::string(c.name) + ".wav")).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Both readers share one signature, so each broken file goes through the full read and the
        // header read, and both must name the same fault.
        for (auto read : {&ReadWav, &ReadWavHeader})
        {
            WavSamples out;
            std::string error;
            EXPECT_FALSE(read(path, out, error));
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
    // A file cut off inside its samples keeps the whole frames it has.
    const std::string cut = (scratch / "cut.wav").string();
    // Eight mono samples take 16 bytes. Cutting 3 leaves 13, which is six whole frames and a stray
    // byte, while the data chunk still declares 16.
    std::ofstream(cut, std::ios::binary) << good.substr(0, good.size() - 3);
    WavSamples out;
    std::string error;
    ASSERT_TRUE(ReadWav(cut, out, error)) << error;
    EXPECT_EQ(out.samples.size(), 6u);
    EXPECT_EQ(out.samples[5], 5000);
    // The header read must also count the 6 frames present, not the 8 declared.
    ExpectHeaderAgrees(cut, out);
}
