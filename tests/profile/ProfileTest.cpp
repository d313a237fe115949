// The profile over the settings store: loading, the coalesced per-frame write, pause and quit,
// events, failed writes, and the maintenance reset. UserSettings at the end.

#include "profile/Profile.h"

#include "core/EventManager.h"
#include "profile/RecordBackup.h"
#include "profile/RecordWriter.h"
#include "profile/ShopManager.h"
#include "profile/UserData.h"
#include "profile/UserSettings.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>

using namespace sq;

namespace
{
// Drives the player record through a memory store: a test calls setters, advances frames by hand,
// then compares the store's text or the captured store and log events with what it expects.
// Setters change the record in memory, and the frame check, a pause, a quit or the end of the
// world carries it to the store. Restart() replaces the world over the same store, so what a new
// profile shows must have come from there. A capture has to be opened before the action it counts.
// The store, data directory and notifier are set on Application, outside the fixture, so a test
// that swaps one puts it back at its end.
struct CoinCounter : ComponentT<CoinCounter>
{
    static constexpr const char* TYPE = "CoinCounter";
    int calls = 0;
    Component* lastSender = nullptr;
    void OnCoin(GameEvent, Component* sender, const std::any&)
    {
        ++calls;
        lastSender = sender;
    }
};

using ProfileTest = ProfileFixture;
} // namespace

TEST_F(ProfileTest, FirstLaunchStartsANewRecordAndWritesNothingUntilAChange)
{
    // Opened before the first Instance() call because loading happens there, and the new-record
    // warning is logged during it.
    TraceCapture capture;
    Profile* p = Profile::Instance();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Object()->name, "Profile (Singleton)");
    EXPECT_EQ(p->Data(), UserData{});
    EXPECT_EQ(p->Level(), 1);
    EXPECT_EQ(p->Coins(), 0);
    EXPECT_EQ(p->KeyAmount(), 0);
    EXPECT_EQ(p->SkinProgress(), 0.0f);
    EXPECT_TRUE(p->FirstOpen());
    EXPECT_EQ(Logs(capture, "warning"), std::vector<std::string>{"Init game data!"});
    // Idle frames run the frame check with nothing changed; a write here would create the key and
    // fail the next check.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(store.HasKey("user.dat"));
    p->SetLevel(2);
    Frame();
    EXPECT_EQ(store.GetString("user.dat"), p->Data().Write());
}

TEST_F(ProfileTest, ProgressSurvivesARestart)
{
    Profile* p = Profile::Instance();
    p->SetCoins(460);
    p->SetLevel(p->Level() + 1);
    p->SetKeyAmount(2);
    p->SetSkinProgress(1.0f / 6.0f);
    p->SetVIP(true);
    p->SetRateShowed(true);
    p->CreateNewSkinProgress();
    p->SetSkinProgress(1.0f / 3.0f);
    Frame();
    // A copy, not a reference: Restart() destroys the old world and p must not be used after it.
    UserData before = p->Data();

    Restart();
    // Opened after Restart() so that writes from the first run are not counted, only what loading
    // does.
    TraceCapture capture;
    Profile* again = Profile::Instance();
    EXPECT_EQ(again->Data(), before);
    // The single CreateNewSkinProgress() call before the restart accounts for the 1.
    EXPECT_EQ(again->UnlockSkinIndex(), 1);
    EXPECT_TRUE(Logs(capture, "warning").empty());
    // Writes happen in the frame check, so without this frame a count of zero would prove nothing.
    Frame();
    EXPECT_EQ(Writes(capture, "user.dat"), 0u) << "reading the record wrote it back";
}

TEST_F(ProfileTest, ManyChangesInOneFrameCostOneWrite)
{
    Profile* p = Profile::Instance();
    TraceCapture capture;
    p->SetCoins(10);
    p->SetLevel(5);
    p->SetKeyAmount(1);
    p->SetSkinProgress(0.5f);
    p->SetCoins(20);
    EXPECT_EQ(Writes(capture, "user.dat"), 0u);
    Frame();
    EXPECT_EQ(Writes(capture, "user.dat"), 1u);
    Frame();
    Frame();
    EXPECT_EQ(Writes(capture, "user.dat"), 1u);
    auto stored = UserData::Read(store.GetString("user.dat"));
    ASSERT_TRUE(stored);
    // Coins were set to 10 and then 20 in the same frame; the one write takes the record as it
    // stands at the frame, so only 20 reaches the store.
    EXPECT_EQ(stored->coins, 20);
    EXPECT_EQ(stored->level, 5);
}

TEST_F(ProfileTest, EverySetterIsWrittenToTheStoreAtTheNextFrame)
{
    Profile* p = Profile::Instance();
    // Each entry works from the current value (toggle, add, advance), so the record really differs
    // after the call. A fixed value could match what is already held and make the comparison with
    // the earlier text fail.
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"RateShowed", [p] { p->SetRateShowed(!p->RateShowed()); }},
        {"VIP", [p] { p->SetVIP(!p->VIP()); }},
        {"Coins", [p] { p->SetCoins(p->Coins() + 7); }},
        {"Level", [p] { p->SetLevel(p->Level() + 1); }},
        {"SkinProgress", [p] { p->SetSkinProgress(p->SkinProgress() + 0.25f); }},
        {"KeyAmount", [p] { p->SetKeyAmount(p->KeyAmount() + 1); }},
        {"CreateNewSkinProgress", [p] { p->CreateNewSkinProgress(); }},
    };
    for (const auto& [name, set] : setters)
    {
        SCOPED_TRACE(name);
        const std::string before = store.GetString("user.dat");
        // A new capture per setter starts the counts at zero again.
        TraceCapture capture;
        set();
        EXPECT_EQ(Writes(capture, "user.dat"), 0u) << "written at once, not coalesced";
        Frame();
        EXPECT_EQ(Writes(capture, "user.dat"), 1u);
        auto stored = UserData::Read(store.GetString("user.dat"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, p->Data());
        // Catches a setter that asks for a write but leaves the record as it was; the write count
        // alone would not show that.
        EXPECT_NE(store.GetString("user.dat"), before);
        Frame();
        EXPECT_EQ(Writes(capture, "user.dat"), 1u) << "written again without a change";
    }
    // Setting the value already held still counts as a change.
    TraceCapture capture;
    p->SetCoins(p->Coins());
    Frame();
    EXPECT_EQ(Writes(capture, "user.dat"), 1u);
}

TEST_F(ProfileTest, SettingCoinsPostsOnCoinChangeEveryTime)
{
    Profile* p = Profile::Instance();
    auto* counter = world->CreateObject("Counter")->AddComponent<CoinCounter>();
    EventManager::Instance()->AddListener(GameEvent::OnCoinChange,
                                          OnEvent::Bind(counter, &CoinCounter::OnCoin));
    // Coins are still 0 here, so the value does not change, yet the event is posted. It arrives
    // inside the call: the count is read with no frame in between.
    p->SetCoins(p->Coins());
    EXPECT_EQ(counter->calls, 1);
    EXPECT_EQ(counter->lastSender, p);
    p->SetCoins(p->Coins());
    EXPECT_EQ(counter->calls, 2);
    // The other setters must not post the coin event, so the count stays at 2.
    p->SetLevel(3);
    p->SetKeyAmount(3);
    p->SetSkinProgress(0.5f);
    EXPECT_EQ(counter->calls, 2);
}

TEST_F(ProfileTest, PauseWritesEvenWhenNothingChangedAndResumeDoesNot)
{
    Profile* p = Profile::Instance();
    TraceCapture capture;
    world->BroadcastPause(true);
    // No frame has run, so this write comes from the pause notice itself.
    EXPECT_EQ(Writes(capture, "user.dat"), 1u);
    EXPECT_EQ(store.GetString("user.dat"), UserData{}.Write());
    world->BroadcastPause(false);
    EXPECT_EQ(Writes(capture, "user.dat"), 1u);

    // The pause write leaves the pending change pending: the frame check writes once more.
    p->SetCoins(7);
    world->BroadcastPause(true);
    EXPECT_EQ(Writes(capture, "user.dat"), 2u);
    EXPECT_EQ(UserData::Read(store.GetString("user.dat"))->coins, 7);
    Frame();
    EXPECT_EQ(Writes(capture, "user.dat"), 3u);
    // The frame before this one wrote the pending change and cleared it, so the count rests at 3:
    // one for each pause and one for the frame check.
    Frame();
    EXPECT_EQ(Writes(capture, "user.dat"), 3u);
}

TEST_F(ProfileTest, QuitRecordsThatTheAppHasBeenOpened)
{
    Profile* p = Profile::Instance();
    p->SetCoins(33);
    // No frame runs between the coin change and the quit, so the quit's own write must carry both
    // the new coins and the cleared first-open mark.
    world->BroadcastQuit();
    auto stored = UserData::Read(store.GetString("user.dat"));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->firstOpen);
    EXPECT_EQ(stored->coins, 33);
    // The profile handles the quit notice itself and stays reachable for the last frame.
    EXPECT_EQ(Profile::Instance(), p);
    Restart();
    EXPECT_FALSE(Profile::Instance()->FirstOpen());
}

TEST_F(ProfileTest, AChangeNotYetWrittenIsSavedWhenTheProfileGoes)
{
    Profile::Instance()->SetCoins(99);
    // Ends the world without a frame, pause or quit, leaving teardown as the only chance to save.
    // The store is a fixture member declared before the world, so it is still there to take the
    // write.
    world.reset();
    auto stored = UserData::Read(store.GetString("user.dat"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->coins, 99);
}

TEST_F(ProfileTest, UnreadableTextIsKeptAsideBeforeTheFirstChangeReplacesIt)
{
    ScratchDir data;
    // Must be set before the first Instance(): loading is when the unreadable text is copied
    // aside, and this decides where the copy goes.
    Application::SetDataDir(data.Path());
    store.SetString("user.dat", "{not json");
    TraceCapture capture;
    Profile* p = Profile::Instance();
    EXPECT_EQ(p->Data(), UserData{});
    auto warnings = Logs(capture, "warning");
    ASSERT_EQ(warnings.size(), 1u);
    std::vector<std::filesystem::path> copies = RecordBackup::Copies(data.Path(), "user.dat");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadFileBytes(copies[0]), "{not json");
    EXPECT_NE(warnings[0].find(copies[0].string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("unreadable"), std::string::npos) << warnings[0];
    // Falling back to the defaults is not a change, so an idle frame leaves the bad text in the
    // store. Only the coin change below replaces it.
    Frame();
    EXPECT_EQ(store.GetString("user.dat"), "{not json");
    p->SetCoins(1);
    Frame();
    EXPECT_EQ(UserData::Read(store.GetString("user.dat"))->coins, 1);
    EXPECT_EQ(ReadFileBytes(copies[0]), "{not json");
    Application::SetDataDir({});
}

TEST_F(ProfileTest, APartlyDamagedRecordKeepsItsGoodFieldsAndNamesTheBadOne)
{
    store.SetString("user.dat", R"({"coins":1200,"level":"nine","keyAmount":2})");
    TraceCapture capture;
    Profile* p = Profile::Instance();
    // Fields are judged one by one: "nine" is text where a number belongs, so level falls back to
    // 1 while coins and keyAmount keep their stored values.
    EXPECT_EQ(p->Coins(), 1200);
    EXPECT_EQ(p->Level(), 1);
    EXPECT_EQ(p->KeyAmount(), 2);
    auto warnings = Logs(capture, "warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("user.dat"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("\"level\""), std::string::npos) << warnings[0];
    // No data directory here: the text waits under a store key of its own.
    EXPECT_EQ(store.GetString("user.dat.unreadable"), R"({"coins":1200,"level":"nine","keyAmount":2})");
}

TEST_F(ProfileTest, AFailedWriteKeepsTheRecordAndIsRetriedAtTheNextChange)
{
    Profile* p = Profile::Instance();
    store.failWrites = true;
    TraceCapture capture;
    p->SetCoins(50);
    Frame();
    EXPECT_FALSE(store.HasKey("user.dat"));
    Frame();
    // A refused write still shows up as a store event, so this counts attempts: one, although the
    // key does not exist. The second frame comes too soon for a timed retry.
    EXPECT_EQ(Writes(capture, "user.dat"), 1u) << "a failed write is not retried every frame";
    EXPECT_EQ(p->Coins(), 50);
    EXPECT_EQ(Logs(capture, "warning").size(), 1u);
    store.failWrites = false;
    p->SetLevel(4);
    Frame();
    auto stored = UserData::Read(store.GetString("user.dat"));
    ASSERT_TRUE(stored);
    // The write caused by the level change also carries the coins refused earlier, because the
    // whole record is written each time.
    EXPECT_EQ(stored->coins, 50);
    EXPECT_EQ(stored->level, 4);
}

TEST_F(ProfileTest, WithoutAStoreTheProfileStillWorksInMemory)
{
    Application::SetStore(nullptr);
    Profile* p = Profile::Instance();
    p->SetCoins(5);
    Frame();
    world->BroadcastPause(true);
    world->BroadcastQuit();
    EXPECT_EQ(p->Coins(), 5);
    // Put back before the fixture takes the world down.
    Application::SetStore(&store);
}

TEST_F(ProfileTest, ClearUserDataRemovesTheRecordFilesAndEveryKey)
{
    ScratchDir dir;
    WriteFileBytes(dir / "user.dat", "old");
    WriteFileBytes(dir / "shop_save", "old");
    WriteFileBytes(dir / "keep.txt", "mine");
    std::filesystem::create_directories(dir / "settings.d");
    store.SetString("user.dat", "{}");
    store.SetString("shop_save", "{}");
    store.SetInt("SoundOn", 0);
    store.SetString("someone else's key", "x");

    Profile::ClearReport report = Profile::ClearUserData(store, dir.Path());
    EXPECT_EQ(report.files, (std::vector<std::filesystem::path>{dir / "user.dat", dir / "shop_save"}));
    // The report lists only the keys the game knows, in this order. The foreign key is missing
    // from it, yet the loop below finds that key gone from the store too.
    EXPECT_EQ(report.keys, (std::vector<std::string>{"user.dat", "shop_save", "SoundOn"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "user.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "shop_save"));
    EXPECT_TRUE(std::filesystem::exists(dir / "keep.txt"));
    for (const char* key : {"user.dat", "shop_save", "SoundOn", "someone else's key"})
        EXPECT_FALSE(store.HasKey(key)) << key;

    // Nothing left: an empty report, and a directory where a record file would be is left alone.
    std::filesystem::create_directories(dir / "user.dat");
    // The second run must cope with nothing to delete, and a directory named user.dat counts as
    // neither a file to remove nor one to report.
    report = Profile::ClearUserData(store, dir.Path());
    EXPECT_TRUE(report.files.empty());
    EXPECT_TRUE(report.keys.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "user.dat"));
}

TEST_F(ProfileTest, ClearUserDataUsesTheApplicationsStoreAndDataDirectory)
{
    ScratchDir dir;
    WriteFileBytes(dir / "shop_save", "old");
    store.SetString("user.dat", "{}");
    const std::filesystem::path previous = Application::DataDir();
    Application::SetDataDir(dir.Path());
    Profile::ClearReport report = Profile::ClearUserData();
    // Restored straight after the call; the checks below need only the report and the store.
    Application::SetDataDir(previous);
    EXPECT_EQ(report.files, std::vector<std::filesystem::path>{dir / "shop_save"});
    EXPECT_EQ(report.keys, std::vector<std::string>{"user.dat"});
    EXPECT_FALSE(store.HasKey("user.dat"));
}

TEST_F(ProfileTest, UserSettingsReadAndWriteTheirOwnKeys)
{
    UserSettings* s = UserSettings::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->MusicOn());
    EXPECT_TRUE(s->SoundOn());
    EXPECT_TRUE(s->VibrateOn());
    EXPECT_EQ(s->LevelListPosition(), 1.0f);

    s->SetSoundOn(false);
    // The 99 is what a missing key would return, so a result of 0 proves that the value was
    // stored, and stored at once, without a frame.
    EXPECT_EQ(store.GetInt("SoundOn", 99), 0);
    EXPECT_FALSE(s->SoundOn());
    s->SetSoundOn(true);
    EXPECT_EQ(store.GetInt("SoundOn", 99), 1);
    s->SetMusicOn(false);
    s->SetVibrateOn(false);
    EXPECT_FALSE(s->MusicOn());
    EXPECT_FALSE(s->VibrateOn());
    EXPECT_TRUE(s->SoundOn());
    s->SetLevelListPosition(0.25f);
    EXPECT_EQ(store.GetFloat("LevelListPosition", 0.0f), 0.25f);
    EXPECT_EQ(s->LevelListPosition(), 0.25f);

    // Written by someone else: above 0 is on, anything else off; a value of another type is the default.
    const std::pair<int32_t, bool> stored[] = {{2, true}, {1, true}, {0, false}, {-1, false}};
    for (auto [value, on] : stored)
    {
        store.SetInt("VibrateOn", value);
        EXPECT_EQ(s->VibrateOn(), on) << value;
    }
    // The text "0" is not converted to a number and read as off; the wrong type gives the default,
    // which is on.
    store.SetString("MusicOn", "0");
    EXPECT_TRUE(s->MusicOn());
    // Read on every access, nothing cached.
    store.DeleteAll();
    // Sound and the list position were both stored above, so getting the defaults back shows that
    // neither is held in memory.
    EXPECT_TRUE(s->SoundOn());
    EXPECT_EQ(s->LevelListPosition(), 1.0f);
}

TEST_F(ProfileTest, KeptCopiesAreFewNeverRepeatedAndFallBackToTheStore)
{
    ScratchDir data;
    std::vector<std::string> places;
    for (int i = 0; i < 7; ++i)
        places.push_back(RecordBackup::Keep(&store, data.Path(), "user.dat", "text " + std::to_string(i)));
    // The text equals the newest copy, so the same place comes back and no file is added; a second
    // copy would push out an older one.
    EXPECT_EQ(RecordBackup::Keep(&store, data.Path(), "user.dat", "text 6"), places.back())
        << "not kept twice";
    std::vector<std::filesystem::path> copies = RecordBackup::Copies(data.Path(), "user.dat");
    // Seven texts went in and none of them reads as a record, so only the newest stay: "text 2" to
    // "text 6", with 0 and 1 removed. Index i therefore holds text i + 2.
    ASSERT_EQ(copies.size(), RecordBackup::KEEP);
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(ReadFileBytes(copies[i]), "text " + std::to_string(i + 2)) << "oldest first, oldest gone";
    EXPECT_TRUE(RecordBackup::Copies(data.Path(), "shop_save").empty());
    // The key is recovered from the name of a kept copy; a live record file or an unrelated file
    // gives an empty string.
    EXPECT_EQ(RecordBackup::KeyOf(copies[0]), "user.dat");
    EXPECT_EQ(RecordBackup::KeyOf("user.dat"), "");
    EXPECT_EQ(RecordBackup::KeyOf("settings.db"), "");

    // A data directory that cannot hold the folder: the store keeps the text.
    WriteFileBytes(data / "blocked", "");
    // The path is an ordinary file, so no folder can be made beneath it. The returned text
    // describes the place for a message and is not a path.
    EXPECT_EQ(RecordBackup::Keep(&store, data / "blocked", "shop_save", "[1]"),
              "the store key \"shop_save.unreadable\"");
    EXPECT_EQ(store.GetString("shop_save.unreadable"), "[1]");
}

TEST_F(ProfileTest, ARefusedRecordWaitsInMemoryIsRetriedWithoutAChangeAndIsToldOnce)
{
    std::vector<std::string> notices;
    Application::SetNotifier([&](const std::string& text) { notices.push_back(text); });
    Profile* p = Profile::Instance();
    ShopManager* shop = ShopManager::Instance();
    store.failWrites = true;
    TraceCapture capture;
    p->SetCoins(1121);
    p->SetLevel(12);
    // Gives the shop record a pending change as well, so that two records fail side by side.
    shop->SetCurrentSkin("Default");
    Frame();
    EXPECT_TRUE(p->Unsaved());
    EXPECT_TRUE(shop->Unsaved());
    // Each record is tried again once a second, not every frame, and told of once for the whole outage.
    for (uint64_t f = 0; f < 3 * RecordWriter::RETRY_FRAMES; ++f)
        Frame();
    // One attempt in the frame after the change, then one in each of the three retry periods: 1 +
    // 3 = 4 for each record.
    EXPECT_EQ(Writes(capture, "user.dat"), 4u);
    EXPECT_EQ(Writes(capture, "shop_save"), 4u);
    EXPECT_EQ(Logs(capture, "warning").size(), 2u) << "one line per record";
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_FALSE(store.HasKey("user.dat"));

    store.failWrites = false;
    // No setter is called, so a record saved within this single period can only come from the
    // timed retry.
    for (uint64_t f = 0; f < RecordWriter::RETRY_FRAMES; ++f)
        Frame();
    EXPECT_FALSE(p->Unsaved());
    EXPECT_FALSE(shop->Unsaved());
    auto stored = UserData::Read(store.GetString("user.dat"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->coins, 1121);
    EXPECT_EQ(stored->level, 12);
    EXPECT_TRUE(store.HasKey("shop_save"));
    EXPECT_EQ(notices.size(), 2u) << "nothing more to tell";
    // A later outage is told of again.
    store.failWrites = true;
    // The successful write ended the first outage, so this failure counts as new. Only the profile
    // changed, which takes the notices from 2 to 3.
    p->SetCoins(1);
    Frame();
    EXPECT_EQ(notices.size(), 3u);
    store.failWrites = false;
    // The notifier holds a reference to the local notices list, so it must be removed before the
    // test returns.
    Application::SetNotifier(nullptr);
}

TEST_F(ProfileTest, RotationNeverRemovesTheLastCopyThatReadsInFullAndSaysWhatWent)
{
    ScratchDir data;
    // A default record's own text serves as the copy that reads in full; the damaged texts do not
    // parse.
    const std::string good = UserData{}.Write();
    RecordBackup::Keep(&store, data.Path(), "user.dat", good);
    // Six damaged records after it (six restores of bad files) and a pile left from long ago.
    for (int i = 0; i < 6; ++i)
        RecordBackup::Keep(&store, data.Path(), "user.dat", "damaged " + std::to_string(i));
    std::vector<std::filesystem::path> copies = RecordBackup::Copies(data.Path(), "user.dat");
    // Of the seven copies, the newest few are "damaged 1" to "damaged 5". The good one is older
    // than those but is kept on top of the limit, so only "damaged 0" goes.
    ASSERT_EQ(copies.size(), RecordBackup::KEEP + 1);
    EXPECT_EQ(ReadFileBytes(copies.front()), good) << "the good one stays beside the newest few";
    EXPECT_EQ(ReadFileBytes(copies.back()), "damaged 5");

    // The 1999 stamp sorts these before the copies made above, and the differing number keeps the
    // names apart. Their content does not read as a record, so none can take the good copy's
    // place.
    for (int i = 0; i < 200; ++i)
        WriteFileBytes(data / ("backups/user.dat-19990101-000000-" + std::to_string(i + 2) + ".json"), "old");
    // Opened only now, so the message from the earlier removal is not counted.
    TraceCapture capture;
    RecordBackup::Keep(&store, data.Path(), "user.dat", "damaged again");
    copies = RecordBackup::Copies(data.Path(), "user.dat");
    ASSERT_EQ(copies.size(), RecordBackup::KEEP + 1);
    EXPECT_EQ(ReadFileBytes(copies.front()), good);
    const std::vector<std::string> said = Logs(capture, "info");
    ASSERT_EQ(said.size(), 1u);
    // Six copies, 200 old files and the new one make 207. Six stay (the good one and the newest
    // five), so 201 go: the 200 old ones and "damaged 1".
    EXPECT_NE(said[0].find("removed 201"), std::string::npos) << said[0];
}
