#pragma once
// Reads a RIFF WAVE file into signed 16-bit samples, without the audio library: the recording
// backend of headless runs loads every clip, and loading the audio library for that would cost a
// headless start-up more than the run itself. PCM of 8, 16, 24 and 32 bits and 32-bit float are
// read; all but 16-bit PCM go through a float in -1..1 to 16 bits, as the audio library does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sq
{
struct WavSamples
{
    int sampleRate = 0;
    int channels = 0;
    size_t frames = 0;
    std::vector<int16_t> samples; // interleaved frames
};

// False, with the reason in `error`, for a missing, short, malformed or undecodable file.
bool ReadWav(const std::string& path, WavSamples& out, std::string& error);
// The same checks and the same rate, channels and frame count, with the samples left unread: only
// the chunk headers and the format chunk are read.
bool ReadWavHeader(const std::string& path, WavSamples& out, std::string& error);
} // namespace sq
