/*
 * Checks how SoundManager starts, fades, switches, pauses and stops music, and how the music
 * setting lasts over a restart. The fixture steps a world frame by frame; the tests then read the
 * current track and volume from the recording audio device and the order of operations from the
 * trace. Store, audio and trace outlast Restart while the world does not, so the list of
 * operations goes on growing across a simulated restart. The times passed to Seconds are chosen to
 * land inside or just past a fade.
 */
#include "platform/app/Application.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/trace/Trace.h"
#include "profile/UserSettings.h"
#include "services/SoundManager.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace sq;

namespace
{
// A store that takes nothing, like a full or read-only disk.
class RefusingStore : public MemorySettingsStore
{
protected:
    // Reads still go to the memory store, which no write ever reaches, so a new process finds the
    // defaults.
    bool Write(std::string_view, const SettingView&) override { return false; }
};

struct MusicFixture : ::testing::Test
{
    // The backends outlive the world that uses them.
    MemorySettingsStore store;
    RecordingAudio audio;
    std::unique_ptr<World> world;
    TraceCapture trace;

    // The members are built by now, the trace among them, so the events of the first world are
    // captured too.
    MusicFixture() { Restart(); }

    // A new process over the same store and device.
    void Restart(SettingsStore* withStore = nullptr)
    {
        // Ends the old world before the next one is built; plain assignment would construct the
        // new world while the old one still stood.
        world.reset();
        world = std::make_unique<World>();
        world->MakeCurrent();
        world->CreateScene("Gameplay");
        Application::SetStore(withStore ? withStore : &store);
        Application::SetAudio(&audio);
    }
    void Seconds(float seconds, float frame = 1.0f / 60.0f)
    {
        // The small margin keeps rounding in the running sum from adding a frame: 0.5 s at 1/60 s
        // gives 30 frames, even if the sum ends just below 0.5.
        for (float t = 0.0f; t < seconds - 1e-4f; t += frame)
            world->Frame(frame);
    }
    std::vector<std::string> Ops() const
    {
        std::vector<std::string> out;
        // Each event becomes text such as "play Water", in the order in which it happened.
        for (const auto& e : trace.OfKind("music"))
            out.push_back(e["op"].get<std::string>() + " " + e["key"].get<std::string>());
        return out;
    }
    std::string Track() const { return audio.Music().track ? audio.Music().track->name : ""; }
};
} // namespace

TEST_F(MusicFixture, ATrackFadesInAndLoopsWhileTheSettingIsOn)
{
    SoundManager* sound = SoundManager::Instance();
    sound->PlayMusic("Water");
    EXPECT_EQ(Track(), "Water");
    EXPECT_FLOAT_EQ(audio.Music().volume, 0.0f) << "starts silent, then fades in";
    Seconds(0.5f);
    // Half of the volume after half a second: the fade-in is linear and takes one second. One
    // frame moves it by about 0.017 of the full volume, which the tolerance covers.
    EXPECT_NEAR(audio.Music().volume, 0.5f * sound->musicVolume, 0.03f);
    Seconds(0.6f);
    // 1.1 s have passed in all, so the fade is over and the volume must match exactly.
    EXPECT_FLOAT_EQ(audio.Music().volume, sound->musicVolume);
    EXPECT_TRUE(audio.Music().track->music);
    EXPECT_GT(audio.Music().track->durationSeconds, 8.0f);

    sound->PlayMusic("Water"); // the next run on the same theme: no restart
    Seconds(1.0f);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"play Water"}));
}

TEST_F(MusicFixture, SwitchingMusicOffSilencesAtOnceAndStaysOffAfterARestart)
{
    SoundManager::Instance()->PlayMusic("BlueCity");
    Seconds(1.0f);
    SoundManager::Instance()->SetMusicOn(false);
    EXPECT_FALSE(audio.MusicAudible()) << "no fade when the player turns it off";
    // The default passed here is the opposite of the expected value, so a missing entry cannot
    // pass for a stored 0.
    EXPECT_EQ(store.GetInt("MusicOn", 1), 0);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"play BlueCity", "stop BlueCity"}));

    Restart();
    // The wanted theme is remembered although nothing plays; SetMusicOn(true) below starts it
    // without another PlayMusic.
    SoundManager::Instance()->PlayMusic("BlueCity");
    Seconds(2.0f);
    EXPECT_EQ(Track(), "");
    // The two entries are the play and stop from before the restart.
    EXPECT_EQ(Ops().size(), 2u) << "nothing starts with the setting off";

    // Turned back on, the theme the run wants starts.
    SoundManager::Instance()->SetMusicOn(true);
    EXPECT_EQ(Track(), "BlueCity");
    Seconds(1.0f);
    EXPECT_TRUE(audio.MusicAudible());
    EXPECT_EQ(store.GetInt("MusicOn", 0), 1);
}

TEST_F(MusicFixture, AnotherThemeFadesTheFirstOutBeforeItStarts)
{
    SoundManager* sound = SoundManager::Instance();
    sound->PlayMusic("PurpleCity");
    Seconds(1.0f);
    sound->PlayMusic("Abstract");
    // Fading out takes half a second, so 0.25 s is halfway and the old track still holds the
    // device.
    Seconds(0.25f);
    EXPECT_EQ(Track(), "PurpleCity");
    EXPECT_NEAR(audio.Music().volume, 0.5f * sound->musicVolume, 0.03f);
    // 0.55 s in all is past the fade-out: the first track has stopped and the next has started, in
    // that order.
    Seconds(0.3f);
    EXPECT_EQ(Track(), "Abstract");
    EXPECT_EQ(Ops(), (std::vector<std::string>{"play PurpleCity", "stop PurpleCity", "play Abstract"}));
}

TEST_F(MusicFixture, BetweenScreensTheTrackFadesOutUnlessTheNextRunWantsItAgain)
{
    SoundManager* sound = SoundManager::Instance();
    sound->PlayMusic("ConeAbstract");
    Seconds(1.0f);
    sound->FadeOutMusic();
    Seconds(0.25f);
    EXPECT_LT(audio.Music().volume, sound->musicVolume);
    sound->PlayMusic("ConeAbstract"); // same theme: back up, not restarted
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(audio.Music().volume, sound->musicVolume);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"play ConeAbstract"}));

    sound->FadeOutMusic();
    // Nobody asks for the theme during this fade, so it runs to its end; the track is then stopped
    // and the wish for it is cleared.
    Seconds(0.6f);
    EXPECT_EQ(Track(), "");
    EXPECT_EQ(sound->WantedMusic(), "");
    EXPECT_EQ(Ops(), (std::vector<std::string>{"play ConeAbstract", "stop ConeAbstract"}));
}

TEST_F(MusicFixture, PauseFadesIntoAPauseAndResumeFadesBackIn)
{
    SoundManager* sound = SoundManager::Instance();
    sound->PlayMusic("Water");
    Seconds(1.0f);
    world->BroadcastPause(true);
    // The pause has its own short fade: still running after 0.15 s, finished by 0.35 s, and only
    // then is the device paused.
    Seconds(0.15f);
    EXPECT_FALSE(audio.Music().paused) << "fading first";
    EXPECT_LT(audio.Music().volume, sound->musicVolume);
    Seconds(0.2f);
    EXPECT_TRUE(audio.Music().paused);
    world->BroadcastPause(false);
    // Resuming unpauses within the broadcast itself, before any frame; the volume then climbs over
    // the next frames.
    EXPECT_FALSE(audio.Music().paused);
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(audio.Music().volume, sound->musicVolume);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"play Water", "pause Water", "resume Water"}));
}

TEST_F(MusicFixture, FadesRunOnRealTimeWhileTheGameClockIsStopped)
{
    // A time scale of zero stops the game clock, but the frames still bring 1/60 s of real time
    // each.
    world->time.timeScale = 0.0f;
    SoundManager::Instance()->PlayMusic("Abstract");
    Seconds(1.1f);
    EXPECT_FLOAT_EQ(audio.Music().volume, SoundManager::Instance()->musicVolume);
}

TEST_F(MusicFixture, AMissingTrackIsOneErrorAndNothingPlays)
{
    SoundManager* sound = SoundManager::Instance();
    sound->PlayMusic("NoSuchTheme");
    sound->PlayMusic("Water");
    // The missing theme is asked for three times, with another theme in between and a second of
    // frames before the last. One error in all means the failure is remembered by name, not just
    // compared with the latest request.
    sound->PlayMusic("NoSuchTheme");
    Seconds(1.0f);
    sound->PlayMusic("NoSuchTheme");
    Seconds(1.0f);
    int errors = 0;
    for (const auto& e : trace.OfKind("log"))
        errors += e["level"] == "error" && e["msg"] == "Music/NoSuchTheme not exist";
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Track(), "");
}

TEST_F(MusicFixture, ASettingTheStoreRefusesStillWorksUntilQuitWithOneWarning)
{
    RefusingStore refusing;
    Restart(&refusing);
    SoundManager::Instance()->PlayMusic("Water");
    SoundManager::Instance()->SetMusicOn(false);
    EXPECT_FALSE(UserSettings::Instance()->MusicOn());
    EXPECT_FALSE(audio.MusicAudible());
    // Two more refused writes after the music setting: each value still holds in memory, and the
    // one warning covers all three.
    UserSettings::Instance()->SetSoundOn(false);
    EXPECT_FALSE(UserSettings::Instance()->SoundOn());
    UserSettings::Instance()->SetVibrateOn(false);
    EXPECT_FALSE(UserSettings::Instance()->VibrateOn());
    int warnings = 0;
    for (const auto& e : trace.OfKind("log"))
        warnings += e["level"] == "warning" &&
                    e["msg"].get<std::string>().find("could not be stored") != std::string::npos;
    EXPECT_EQ(warnings, 1);

    // The next process reads the store again: the refused values are gone.
    Restart(&refusing);
    // The same refusing store is read again, and true is the default for a setting that was never
    // stored.
    EXPECT_TRUE(UserSettings::Instance()->MusicOn());
}
