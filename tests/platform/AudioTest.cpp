/*
 * Exercises two audio back ends on the game's own sound files. RecordingAudio decodes clips and
 * keeps a log of plays without a device, while SdlMixerAudio plays through SDL_mixer, here on
 * SDL's dummy driver. A test loads a clip or track, plays it, and compares the back end's state
 * with the "sfx", "music" and "log" events gathered by a TraceCapture. The capture has to exist
 * before the calls it is meant to see.
 */
#include "platform/audio/RecordingAudio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/trace/Trace.h"
#include "tests/support/ScratchDir.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

using namespace sq;

namespace
{
// Must match the Sounds folder exactly, as a test below compares the two. A sound added to or
// removed from the folder needs the same change here.
const std::vector<std::string> GAME_CLIPS = {"DM-CGS-15", "DM-CGS-32", "DM-CGS-44", "DM-CGS-45", "DM-CGS-46",
                                             "DM-CGS-47", "gem",       "hit-01",    "punch"};

std::string ClipPath(const std::string& key)
{
    return std::string(SQ_ASSETS_DIR) + "/Sounds/" + key + ".wav";
}

// Looks for the text anywhere in a warning's message, so tests depend on the file or driver named
// and not on the full wording.
bool LoggedWarningNaming(const TraceCapture& capture, const std::string& text)
{
    for (const auto& e : capture.OfKind("log"))
        if (e["level"] == "warning" && e["msg"].get<std::string>().find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(RecordingAudioTest, LoadsEveryGameClipWithItsRealLength)
{
    RecordingAudio audio;
    // Decibels become a factor by 10^(dB / 20): 10^(-0.05) is about 0.891, which puts the limit at
    // 29203 of 32767.
    const int minusOneDbfs = static_cast<int>(32767 * std::pow(10.0, -1.0 / 20.0));
    for (const std::string& key : GAME_CLIPS)
    {
        SCOPED_TRACE(key);
        auto clip = audio.LoadClip(ClipPath(key));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, key);
        EXPECT_EQ(clip->sampleRate, 44100);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_GE(clip->durationSeconds, 0.1f);
        EXPECT_LE(clip->durationSeconds, 1.2f);
        // With one channel a sample is a frame, so 22050 samples last 0.5 seconds.
        EXPECT_NEAR(clip->durationSeconds, clip->samples.size() / 44100.0, 1e-6);
        int peak = 0;
        for (int16_t s : clip->samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LE(peak, minusOneDbfs);
        // A quarter of full scale, 8191, or about -12 dBFS.
        EXPECT_GE(peak, 32767 / 4) << "too quiet to hear";
        // Faded ends: no click when a play starts or stops.
        EXPECT_LE(std::abs(clip->samples.front()), 100);
        EXPECT_LE(std::abs(clip->samples.back()), 100);
    }
}

TEST(RecordingAudioTest, SoundsFolderHoldsExactlyTheGameClips)
{
    // Sets make the order of the directory listing irrelevant, and the comparison fails for an
    // extra entry as well as for a missing one.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SQ_ASSETS_DIR) + "/Sounds"))
        files.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const std::string& key : GAME_CLIPS)
        expected.insert(key + ".wav");
    EXPECT_EQ(files, expected);
}

TEST(RecordingAudioTest, PlayWritesSfxEventAndPlayLog)
{
    RecordingAudio audio;
    auto clip = audio.LoadClip(ClipPath("gem"));
    ASSERT_NE(clip, nullptr);
    TraceCapture capture;
    // The frame number belongs to the shared Trace object, so it is put back to 0 after the play;
    // otherwise later tests would record frame 7.
    Trace::Get().SetFrame(7);
    audio.PlayOneShot(clip, 0.45f);
    Trace::Get().SetFrame(0);

    auto events = capture.OfKind("sfx");
    ASSERT_EQ(events.size(), 1u);
    // Comparing the text fixes the order of the fields and the way the volume is written: 0.45,
    // not 0.4499999..., which is what the float becomes when widened to double.
    EXPECT_EQ(events[0].dump(), R"({"f":7,"kind":"sfx","key":"gem","vol":0.45})");
    auto plays = audio.Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, clip);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.45f);
    EXPECT_EQ(plays[0].frame, 7);
}

TEST(RecordingAudioTest, TwoPlaysInOneFrameBothRecord)
{
    RecordingAudio audio;
    auto hit = audio.LoadClip(ClipPath("hit-01"));
    auto punch = audio.LoadClip(ClipPath("punch"));
    TraceCapture capture;
    audio.PlayOneShot(hit, 1.0f);
    audio.PlayOneShot(punch, 0.7f);
    audio.PlayOneShot(hit, 1.0f);

    auto events = capture.OfKind("sfx");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["key"], "hit-01");
    EXPECT_EQ(events[1]["key"], "punch");
    // 0.7f widened to double is about 0.69999999, so this holds only if the volume is rounded
    // before it is traced.
    EXPECT_DOUBLE_EQ(events[1]["vol"].get<double>(), 0.7);
    EXPECT_EQ(events[2]["key"], "hit-01");
    EXPECT_EQ(events[0]["f"], events[2]["f"]);
    EXPECT_EQ(audio.Plays().size(), 3u);
}

TEST(RecordingAudioTest, PlayLogKeepsTheLatestPlaysInFixedStorage)
{
    // Room for three plays. Of the volumes 0.1 to 0.5 the log keeps 0.3, 0.4 and 0.5, oldest
    // first, while PlayCount goes on counting all five.
    RecordingAudio audio(3);
    auto clip = audio.LoadClip(ClipPath("gem"));
    for (int i = 1; i <= 5; ++i)
        audio.PlayOneShot(clip, i / 10.0f);
    EXPECT_EQ(audio.PlayCount(), 5u);
    auto plays = audio.Plays();
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(plays[2].volume, 0.5f);

    // A null clip is ignored and does not raise the count.
    audio.PlayOneShot(nullptr, 1.0f);
    EXPECT_EQ(audio.PlayCount(), 5u);
    audio.ClearPlays();
    EXPECT_EQ(audio.PlayCount(), 0u);
    EXPECT_TRUE(audio.Plays().empty());
}

TEST(RecordingAudioTest, UnreadableFilesGiveNullAndAWarning)
{
    namespace fs = std::filesystem;
    ScratchDir scratch;
    const fs::path& dir = scratch.Path();
    // A real clip is read as raw bytes so that the broken files below can be cut from a valid one.
    std::ifstream good(ClipPath("gem"), std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
    struct Case
    {
        std::string name, bytes;
    };
    // The header-only case stops after 30 bytes, before any samples. The bad-format case swaps the
    // two bytes at offset 20, the format tag; its string needs an explicit length because the
    // second byte is zero.
    const std::vector<Case> cases = {
        {"empty.wav", ""},
        {"text.wav", "this is not a sound"},
        {"header-only.wav", wav.substr(0, 30)},
        {"bad-format.wav",
         wav.substr(0, 20) + std::string("\x55\x00", 2) + wav.substr(22)}, // MP3 in WAV: not decoded
    };
    for (const Case& c : cases)
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    // A missing file and a folder given in place of a file must fail in the same way as broken
    // contents.
    std::vector<std::string> paths = {(dir / "missing.wav").string(), dir.string()};
    for (const Case& c : cases)
        paths.push_back((dir / c.name).string());

    RecordingAudio audio;
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        // A fresh capture per path matters: the folder's path is the beginning of all the others,
        // so an earlier warning about a file would also match the folder.
        TraceCapture capture;
        EXPECT_EQ(audio.LoadClip(path), nullptr);
        EXPECT_TRUE(LoggedWarningNaming(capture, path));
    }
}

class SdlMixerAudioTest : public testing::Test
{
protected:
    // Must run before Open, since SDL picks its driver on opening. The dummy driver lets the tests
    // run on machines without a sound device.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(SdlMixerAudioTest, OpensOnTheDummyDriverAndMixesOverlappingPlays)
{
    auto audio = SdlMixerAudio::Open();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->DriverName(), "dummy");
    auto boost = audio->LoadClip(ClipPath("DM-CGS-15"));
    auto lost = audio->LoadClip(ClipPath("DM-CGS-44"));
    ASSERT_NE(boost, nullptr);
    ASSERT_NE(lost, nullptr);
    RecordingAudio decoder;
    EXPECT_NEAR(boost->durationSeconds, decoder.LoadClip(ClipPath("DM-CGS-15"))->durationSeconds, 0.001);

    TraceCapture capture;
    audio->PlayOneShot(boost, 1.0f);
    audio->PlayOneShot(lost, 0.5f);
    audio->PlayOneShot(boost, 0.25f);
    // Both clips last over a second, so all three plays are still sounding.
    EXPECT_EQ(audio->PlayingCount(), 3);
    // Each play keeps its own volume, even two plays of one clip.
    std::multiset<int> volumes;
    // A volume of -1 asks SDL_mixer for the current value without changing it. Its full volume is
    // 128, so 1.0, 0.5 and 0.25 read as 128, 64 and 32; a multiset leaves open which channel took
    // which play.
    for (int channel = 0; channel < SdlMixerAudio::MIXER_CHANNELS; ++channel)
        if (Mix_Playing(channel)) volumes.insert(Mix_Volume(channel, -1));
    EXPECT_EQ(volumes, (std::multiset<int>{32, 64, 128}));
    EXPECT_EQ(capture.OfKind("sfx").size(), 3u);
}

TEST_F(SdlMixerAudioTest, MorePlaysThanChannelsReplaceTheOldest)
{
    auto audio = SdlMixerAudio::Open();
    ASSERT_NE(audio, nullptr);
    auto clip = audio->LoadClip(ClipPath("DM-CGS-44"));
    // The clip outlasts this loop, so the last five plays find no channel that has fallen free by
    // itself.
    for (int i = 0; i < SdlMixerAudio::MIXER_CHANNELS + 5; ++i)
        audio->PlayOneShot(clip, 1.0f);
    EXPECT_EQ(audio->PlayingCount(), SdlMixerAudio::MIXER_CHANNELS);
}

TEST_F(SdlMixerAudioTest, FallsBackToTheDummyDriverWhenTheDeviceCannotOpen)
{
    // Replaces the value from SetUp, which sets "dummy" again before the next test of this
    // fixture.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TraceCapture capture;
    auto audio = SdlMixerAudio::Open();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->DriverName(), "dummy");
    EXPECT_TRUE(LoggedWarningNaming(capture, "dummy driver"));
    // Closes the device before the hint is read. SDL_GetHint also looks at the environment
    // variable of that name, so with no override left it gives the driver named above.
    audio.reset();
    // The override does not outlive the device: the next open tries the named driver first again.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), "no-such-driver");
}

TEST_F(SdlMixerAudioTest, RejectsMissingFilesAndForeignClips)
{
    auto audio = SdlMixerAudio::Open();
    ASSERT_NE(audio, nullptr);
    TraceCapture capture;
    std::string missing = std::string(SQ_ASSETS_DIR) + "/Sounds/no-such-clip.wav";
    EXPECT_EQ(audio->LoadClip(missing), nullptr);
    EXPECT_TRUE(LoggedWarningNaming(capture, missing));

    RecordingAudio other;
    // This clip decodes well but was loaded by another back end, so the mixer has nothing of its
    // own to play for it and must ignore it.
    audio->PlayOneShot(other.LoadClip(ClipPath("gem")), 1.0f);
    audio->PlayOneShot(nullptr, 1.0f);
    EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST_F(SdlMixerAudioTest, ClipsMayOutliveTheDevice)
{
    auto audio = SdlMixerAudio::Open();
    ASSERT_NE(audio, nullptr);
    auto clip = audio->LoadClip(ClipPath("punch"));
    ASSERT_NE(clip, nullptr);
    audio->PlayOneShot(clip, 1.0f);
    // The device goes first on purpose, while the clip is still held and its play has just begun.
    audio.reset();
    clip.reset(); // frees the chunk after the mixer closed; sanitizer builds check it
    // A new device must still open after that order of release.
    EXPECT_NE(SdlMixerAudio::Open(), nullptr);
}

TEST_F(SdlMixerAudioTest, MusicLoopsApartFromTheEffectsAndPausesResumesAndStops)
{
    auto audio = SdlMixerAudio::Open();
    ASSERT_NE(audio, nullptr);
    auto track = audio->LoadMusic(std::string(SQ_ASSETS_DIR) + "/Music/Water.wav");
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(track->durationSeconds, 13.33f, 0.01f);
    TraceCapture capture;
    audio->PlayMusic(track, 0.5f);
    EXPECT_TRUE(audio->MusicPlaying());
    // As with channels, -1 only asks for the volume: 0.5 of 128 is 64.
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    EXPECT_EQ(audio->PlayingCount(), 0) << "no effect channel taken";
    audio->PlayOneShot(track, 1.0f); // a track is not an effect
    EXPECT_EQ(audio->PlayingCount(), 0);
    EXPECT_TRUE(LoggedWarningNaming(capture, "as an effect"));
    // The refused call must leave the running track alone; the list of operations at the end shows
    // no second play.
    audio->PlayMusic(audio->LoadClip(ClipPath("gem")), 1.0f); // nor an effect a track
    EXPECT_TRUE(LoggedWarningNaming(capture, "as music"));

    audio->SetMusicVolume(0.25f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    audio->PauseMusic();
    EXPECT_TRUE(audio->MusicPaused());
    audio->ResumeMusic();
    EXPECT_FALSE(audio->MusicPaused());
    audio->StopMusic();
    EXPECT_FALSE(audio->MusicPlaying());
    audio->StopMusic(); // twice is harmless and untraced
    std::vector<std::string> ops;
    for (const auto& e : capture.OfKind("music"))
        ops.push_back(e["op"].get<std::string>() + " " + e["key"].get<std::string>());
    // Four entries in all: the refused calls, the volume change and the second stop add none.
    EXPECT_EQ(ops, (std::vector<std::string>{"play Water", "pause Water", "resume Water", "stop Water"}));
}

TEST(RecordingAudioTest, MusicStateFollowsTheCallsAndIsTraced)
{
    RecordingAudio audio;
    auto track = audio.LoadMusic(std::string(SQ_ASSETS_DIR) + "/Music/BlueCity.wav");
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->music);
    EXPECT_NEAR(track->durationSeconds, 16.0f, 0.001f);
    TraceCapture capture;
    // A volume above 1 is clamped to 1.
    audio.PlayMusic(track, 2.0f);
    EXPECT_FLOAT_EQ(audio.Music().volume, 1.0f);
    EXPECT_TRUE(audio.MusicAudible());
    // Pausing twice counts as one change, which is why four events are expected in the end and not
    // five.
    audio.PauseMusic();
    audio.PauseMusic();
    EXPECT_FALSE(audio.MusicAudible());
    audio.ResumeMusic();
    // Volume 0 makes the music inaudible although the track has been resumed and is not stopped.
    audio.SetMusicVolume(0.0f);
    EXPECT_FALSE(audio.MusicAudible());
    audio.StopMusic();
    // Stopping lets go of the track, whereas pausing keeps it for the resume.
    EXPECT_EQ(audio.Music().track, nullptr);
    EXPECT_EQ(capture.OfKind("music").size(), 4u)
        << "play, pause, resume, stop; volume changes are not traced";
    EXPECT_EQ(audio.PlayCount(), 0u) << "music is not an effect play";
}
