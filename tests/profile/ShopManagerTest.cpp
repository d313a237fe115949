// The skin catalogue and the shop record: first start, unlocks, the skin in progress, the random
// reward, the stored form and damaged records.

#include "profile/ShopManager.h"

#include "platform/core/Random.h"
#include "platform/render/Picture.h"
#include "profile/Profile.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/support/ScratchDir.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

using namespace sq;

namespace
{
// Restarts the profile on a catalogue the test chooses and checks what the shop manager makes of
// it. StartWith writes the catalogue into a scratch asset directory, restarts and hands back the
// manager, while StartOwning first puts a record in the fixture's store for that restart to read.
// The store outlives a restart, which is how tests see what was saved. Trace captures count writes
// and warnings, so each is opened before the step it watches. The last suite needs no fixture and
// calls the catalogue reader directly.
class ShopManagerTest : public ProfileFixture
{
protected:
    // Passed to Restart as the asset root, so a test sees only the catalogue and pictures it wrote
    // here itself.
    ScratchDir assets;

    // A fresh process whose catalogue is `skins` (none: no catalogue at all).
    ShopManager* StartWith(const std::vector<std::string>& skins)
    {
        // Some tests start more than once, and a catalogue left from the previous start would
        // defeat a start that asks for none. Removing a file that does not exist is no error.
        std::filesystem::remove(assets / "ShopData.json");
        if (!skins.empty())
            WriteFileBytes(assets / "ShopData.json", nlohmann::json{{"skinList", skins}}.dump());
        // The files must be in place before the restart. The instance is fetched afterwards, so
        // callers should use the returned pointer and drop one from an earlier start.
        Restart(assets.Path());
        return ShopManager::Instance();
    }
    // Owns exactly `ids` (in this order) by writing the record and restarting.
    ShopManager* StartOwning(const std::vector<std::string>& skins, const std::vector<std::string>& ids)
    {
        // Only the owned list is filled in; the other members keep the defaults of ShopSave. The
        // record has to reach the store before StartWith restarts.
        ShopSave s;
        s.owned = ids;
        store.SetString("shop_save", s.Write());
        return StartWith(skins);
    }
};

// The order matters: the skin in progress is picked by position, from 0 for Default to 4 for D.
const std::vector<std::string> FIVE = {"Default", "A", "B", "C", "D"};
} // namespace

TEST_F(ShopManagerTest, FirstStartOwnsAndWearsTheFirstSkinAndWritesNothing)
{
    TraceCapture capture;
    ShopManager* shop = StartWith(FIVE);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->Record().owned, std::vector<std::string>{"Default"});
    EXPECT_EQ(shop->CurrentSkin(), "Default");
    EXPECT_TRUE(shop->Record().newUnlocks.empty());
    EXPECT_FALSE(shop->HasNew());
    EXPECT_TRUE(shop->Owned("Default"));
    EXPECT_FALSE(shop->Owned("A"));
    EXPECT_FALSE(shop->IsFullSkin());
    // Exactly one warning, the first-launch notice; a start that finds a good record logs none, as
    // the restart in the next test shows.
    EXPECT_EQ(Logs(capture, "warning"), std::vector<std::string>{"Init shop data!"});
    // A frame passes before the store is checked, so a write put off until the next update would
    // show too.
    Frame();
    EXPECT_FALSE(store.HasKey("shop_save"));
}

TEST_F(ShopManagerTest, EveryChangeIsWrittenAtOnceAndSurvivesARestart)
{
    ShopManager* shop = StartWith(FIVE);
    TraceCapture capture;
    // With false the skin becomes owned and new but is not worn. With true, as for B below, it is
    // worn at once and never shows as new.
    shop->Unlock("A", false);
    EXPECT_EQ(Writes(capture, "shop_save"), 1u);
    EXPECT_TRUE(shop->HasNew());
    EXPECT_TRUE(shop->IsNew("A"));
    // Wearing a skin takes it off the new list, which is why HasNew turns false here.
    shop->SetCurrentSkin("A");
    EXPECT_EQ(Writes(capture, "shop_save"), 2u);
    EXPECT_FALSE(shop->HasNew());
    shop->Unlock("B", true);
    EXPECT_EQ(shop->CurrentSkin(), "B");
    EXPECT_FALSE(shop->HasNew());
    // Claiming puts C on both newUnlocks and rvLocks without making it owned, so IsNew and Owned
    // disagree for it.
    shop->Claim("C");
    EXPECT_EQ(Writes(capture, "shop_save"), 4u);
    EXPECT_FALSE(shop->Owned("C"));
    EXPECT_TRUE(shop->IsNew("C"));
    // The whole text is compared, so this pins the key order and the compact form as well as the
    // values.
    EXPECT_EQ(store.GetString("shop_save"),
              R"({"owned":["Default","A","B"],"newUnlocks":["C"],"rvLocks":["C"],"currentSkin":"B"})");
    // Nothing is written at pause or quit.
    world->BroadcastPause(true);
    world->BroadcastQuit();
    EXPECT_EQ(Writes(capture, "shop_save"), 4u);

    // A copy, since the restart replaces the manager whose record this is.
    ShopSave before = shop->Record();
    TraceCapture restart;
    shop = StartWith(FIVE);
    EXPECT_EQ(shop->Record(), before);
    EXPECT_TRUE(Logs(restart, "warning").empty());
}

// Fullness goes by the length of the owned list, not by which skins are in it. Default, A and A
// make three entries for a catalogue of three, so the shop counts as full although B is not owned.
TEST_F(ShopManagerTest, UnlockingAnOwnedSkinAgainCountsTowardsFull)
{
    ShopManager* shop = StartWith({"Default", "A", "B"});
    shop->Unlock("A", true);
    EXPECT_FALSE(shop->IsFullSkin());
    shop->Unlock("A", true);
    EXPECT_EQ(shop->Record().owned, (std::vector<std::string>{"Default", "A", "A"}));
    EXPECT_TRUE(shop->IsFullSkin());
    EXPECT_FALSE(shop->Owned("B"));
}

TEST_F(ShopManagerTest, TheCurrentSkinSetterTakesAnyIdAndDropsOnlyItsFirstNewEntry)
{
    ShopManager* shop = StartWith(FIVE);
    // Neither ownership nor an earlier claim is required: D is worn and still not owned
    // afterwards.
    shop->SetCurrentSkin("D");
    EXPECT_EQ(shop->CurrentSkin(), "D");
    EXPECT_FALSE(shop->Owned("D"));
    shop->Claim("B");
    // Claiming does not merge duplicates, so B is now listed twice as new. The setter removes one
    // entry and one stays.
    shop->Claim("B");
    shop->SetCurrentSkin("B");
    EXPECT_EQ(shop->Record().newUnlocks, std::vector<std::string>{"B"});
}

struct ProgressCase
{
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::vector<std::string> owned;
    // May lie past the end of the catalogue or below zero; the cases cover both.
    int index;
    std::string expected;
};

// Takes WithParamInterface instead of TestWithParam because the fixture already derives from the
// GoogleTest base class, and a second copy of that base would not work.
class SkinInProgressTest : public ShopManagerTest, public ::testing::WithParamInterface<ProgressCase>
{
};

TEST_P(SkinInProgressTest, PicksTheNextPositionOrTheFirstUnowned)
{
    ShopManager* shop = StartOwning(FIVE, GetParam().owned);
    EXPECT_EQ(shop->SkinInProgress(GetParam().index), GetParam().expected);
}

// With five skins, index 7 gives position 7 % 5 = 2, which is B, and -1 wraps round to position 4,
// D. When the candidate is owned, the first unowned skin in catalogue order is taken: index 2 is
// B, already owned, so A comes out. Default at position 0 is passed over in the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinInProgressTest,
    ::testing::Values(ProgressCase{"PositionIsIndexModuloCount", {"Default"}, 7, "B"},
                      ProgressCase{"FirstCycle", {"Default"}, 1, "A"},
                      ProgressCase{"OwnedCandidateFallsBackToFirstUnowned", {"Default", "B"}, 2, "A"},
                      ProgressCase{"DefaultCandidateIsSkipped", {"A"}, 5, "Default"},
                      ProgressCase{"DefaultOwnedCandidateSkipped", {"Default"}, 0, "A"},
                      ProgressCase{"NegativeIndexStillPicksAPosition", {"Default"}, -1, "D"},
                      ProgressCase{"AllOwned", {"Default", "A", "B", "C", "D"}, 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopManagerTest, RandomRewardSkinDrawsOnlyUnownedSkinsUniformly)
{
    ShopManager* shop = StartOwning(FIVE, {"Default", "A", "B", "C"});
    // D is the only skin left to draw, so the result must hold for any state of the generator.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(shop->RandomRewardSkin(), "D");
    shop = StartOwning(FIVE, {"Default", "B"});
    // A fixed seed makes the counts below the same on every run. It is set after the restart, so
    // nothing drawn during start-up can shift the sequence.
    Random::InitState(3);
    std::map<std::string, int> counts;
    for (int i = 0; i < 3000; ++i)
        ++counts[shop->RandomRewardSkin()];
    // Must come before the loop below, because indexing the map would add a missing skin and hide
    // it.
    EXPECT_EQ(counts.size(), 3u);
    // 3000 draws over three skins give about 1000 each. The bound of 850 is nearly six standard
    // deviations lower, so only a skewed draw falls under it.
    for (const char* id : {"A", "C", "D"})
        EXPECT_GT(counts[id], 850) << id;
    shop = StartOwning(FIVE, FIVE);
    EXPECT_EQ(shop->RandomRewardSkin(), "");
}

TEST_F(ShopManagerTest, WithoutACatalogueNothingIsOwnedAndNoSkinIsInProgress)
{
    TraceCapture capture;
    ShopManager* shop = StartWith({});
    EXPECT_FALSE(shop->CatalogueLoaded());
    EXPECT_TRUE(shop->Data().skinList.empty());
    EXPECT_TRUE(shop->Record().owned.empty());
    EXPECT_EQ(shop->CurrentSkin(), "");
    EXPECT_EQ(shop->SkinInProgress(0), "");
    EXPECT_EQ(shop->RandomRewardSkin(), "");
    // None owned out of none counts as full.
    EXPECT_TRUE(shop->IsFullSkin());
    EXPECT_EQ(Logs(capture, "warning"), std::vector<std::string>{"Init shop data!"});
}

TEST_F(ShopManagerTest, AnUnreadableRecordStillOwnsAndWearsTheBuiltInSkin)
{
    // Valid JSON, but an array where the record has to be an object, so no field can be taken from
    // it.
    store.SetString("shop_save", "[\"Default\"]");
    TraceCapture capture;
    ShopManager* shop = StartWith(FIVE);
    EXPECT_EQ(shop->Record().owned, std::vector<std::string>{"Default"});
    EXPECT_EQ(shop->CurrentSkin(), "Default");
    EXPECT_FALSE(shop->HasNew());
    auto warnings = Logs(capture, "warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("shop_save.unreadable"), std::string::npos) << warnings[0];
    // The unreadable text is kept under a second key, and starting up leaves the original key as
    // it was.
    EXPECT_EQ(store.GetString("shop_save.unreadable"), "[\"Default\"]");
    Frame();
    EXPECT_EQ(store.GetString("shop_save"), "[\"Default\"]");
    // The first change replaces the damaged record under its own key; the copy set aside must
    // survive that.
    shop->Unlock("A", true);
    EXPECT_EQ(store.GetString("shop_save"),
              R"({"owned":["Default","A"],"newUnlocks":[],"rvLocks":[],"currentSkin":"A"})");
    EXPECT_EQ(store.GetString("shop_save.unreadable"), "[\"Default\"]");
}

TEST_F(ShopManagerTest, APartlyDamagedRecordKeepsWhatItCan)
{
    // The 7 is dropped from the owned list and its neighbours stay. A string where newUnlocks
    // needs a list leaves that list empty, and the unknown key is ignored.
    store.SetString("shop_save",
                    R"({"currentSkin":"B","junk":1,"newUnlocks":"C","owned":["Default",7,"B"]})");
    TraceCapture capture;
    ShopManager* shop = StartWith(FIVE);
    EXPECT_EQ(shop->Record().owned, (std::vector<std::string>{"Default", "B"}));
    EXPECT_TRUE(shop->Record().newUnlocks.empty());
    EXPECT_TRUE(shop->Record().rvLocks.empty());
    EXPECT_EQ(shop->CurrentSkin(), "B");
    auto warnings = Logs(capture, "warning");
    // Both problems are named in a single warning, not in one warning per field.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("field \"owned\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("field \"newUnlocks\""), std::string::npos) << warnings[0];
}

TEST_F(ShopManagerTest, ADamagedSkinIdCostsOnlyThatEntryAndTheBuiltInSkinStaysOwned)
{
    // The second owned id holds an invalid byte and a control character, and the current skin ends
    // in an incomplete UTF-8 sequence. Default is not listed here at all, yet it must come back at
    // the front of the owned list.
    store.SetString("shop_save", "{\"owned\":[\"A\",\"\xff\x1b[2J\",\"C\"],\"newUnlocks\":[\"C\"],"
                                 "\"rvLocks\":[],\"currentSkin\":\"B\xc3\"}");
    TraceCapture capture;
    ShopManager* shop = StartWith(FIVE);
    EXPECT_EQ(shop->Record().owned, (std::vector<std::string>{"Default", "A", "C"}));
    EXPECT_EQ(shop->Record().newUnlocks, std::vector<std::string>{"C"});
    EXPECT_EQ(shop->CurrentSkin(), "Default");
    // Damaged ids must not carry raw bytes into the log. The casts matter because plain char may
    // be signed, and 0xff would then be negative and compare as below 0x20.
    for (const auto& e : capture.OfKind("log"))
        for (char c : e.value("msg", ""))
            EXPECT_FALSE((unsigned char)c < 0x20 || (unsigned char)c == 0xff) << e.dump();
}

TEST_F(ShopManagerTest, SkinResourcesAreLookedUpOnlyForPlainIds)
{
    // With this file and the Skins directory in place, an id such as ../Levels would lead to a
    // real file if it were joined to the path unchecked.
    WriteFileBytes(assets / "Levels.json", R"({"name":"NotASkin"})");
    std::filesystem::create_directories(assets / "Skins");
    ShopManager* shop = StartWith(FIVE);
    TraceCapture capture;
    for (const char* id : {"../Levels", "Skins/../../x", "A/B", "A B", "/etc/passwd"})
    {
        EXPECT_EQ(shop->GetSkinModel(id), nullptr) << id;
        EXPECT_EQ(shop->GetSkinPreview(id), nullptr) << id;
        EXPECT_FALSE(shop->HasSkinPreview(id)) << id;
    }
    // Five ids times three calls: each refused lookup warns once. The lookups below come after
    // this count and do not enter it.
    EXPECT_EQ(Logs(capture, "warning").size(), 15u);
    EXPECT_EQ(shop->GetSkinModel(""), nullptr);
    EXPECT_EQ(shop->GetSkinModel("Missing"), nullptr);
    EXPECT_EQ(shop->GetSkinPreview("Missing"), nullptr);
    EXPECT_FALSE(shop->HasSkinPreview("Missing"));
}

TEST_F(ShopManagerTest, APreviewIsCheckedByItsHeaderAndDecodedOnlyWhenItsPixelsAreAsked)
{
    const std::string png = ReadFileBytes(std::filesystem::path(SQ_ASSETS_DIR) / "Skins/Preview/Default.png");
    // Makes sure the 64-byte cut used below really shortens the picture.
    ASSERT_GT(png.size(), 64u);
    struct Case
    {
        const char* id;
        std::string bytes; // none: no file
        // What HasSkinPreview answers before anything has been decoded.
        bool has;
        bool decodes;
        // Errors logged over all the calls of a case: B fails only when decoded, while C fails the
        // header check and then the decoding.
        size_t errors;
    };
    const std::vector<Case> cases = {
        {"A", png, true, true, 0},
        // The header alone names a picture: the screen may name it, drawing it will say what is wrong.
        {"B", png.substr(0, 64), true, false, 1},
        {"C", "not a picture at all", false, false, 2},
        {"D", "", false, false, 0},
    };
    std::filesystem::create_directories(assets / "Skins/Preview");
    for (const Case& c : cases)
        if (!c.bytes.empty())
            WriteFileBytes(assets / "Skins/Preview" / (std::string(c.id) + ".png"), c.bytes);
    ShopManager* shop = StartWith(FIVE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        TraceCapture capture;
        EXPECT_EQ(shop->HasSkinPreview(c.id), c.has);
        EXPECT_EQ(shop->HasSkinPreview(c.id), c.has) << "asked again";
        // Two questions, at most one error: the result of the header check is remembered.
        EXPECT_EQ(Logs(capture, "error").size(), c.bytes.empty() || c.has ? 0u : 1u) << "the file read once";
        auto picture = shop->GetSkinPreview(c.id);
        EXPECT_EQ(picture != nullptr, c.decodes);
        if (picture)
        {
            EXPECT_EQ(picture->width, 256);
        }
        // For B the answer changes from true to false here, because the failed decoding overrides
        // the good header.
        EXPECT_EQ(shop->HasSkinPreview(c.id), c.decodes) << "the decoded picture has the last word";
        EXPECT_EQ(Logs(capture, "error").size(), c.errors);
    }
}

struct CatalogueCase
{
    friend void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* text;
    const char* error; // part of the message
};

class ShopDataReadTest : public ::testing::TestWithParam<CatalogueCase>
{
};

TEST_P(ShopDataReadTest, RefusesABadCatalogueNamingTheField)
{
    ShopData data;
    std::string error;
    // Read gets parsed JSON, so each case's text must be valid JSON; a syntax error would throw in
    // parse before Read is reached.
    EXPECT_FALSE(ShopData::Read(nlohmann::json::parse(GetParam().text), data, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// The index in the message is that of the offending entry: for Default, A, A it is the repeated A
// at position 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopDataReadTest,
    ::testing::Values(CatalogueCase{"NotAnObject", "[]", "expected an object"},
                      CatalogueCase{"NoList", "{}", "skinList"},
                      CatalogueCase{"EmptyList", R"({"skinList":[]})", "skinList"},
                      CatalogueCase{"NotAList", R"({"skinList":"Default"})", "skinList"},
                      CatalogueCase{"NotAString", R"({"skinList":["Default",3]})", "skinList[1]"},
                      CatalogueCase{"PathInId", R"({"skinList":["Default","../x"]})", "skinList[1]"},
                      CatalogueCase{"EmptyId", R"({"skinList":[""]})", "skinList[0]"},
                      CatalogueCase{"Twice", R"({"skinList":["Default","A","A"]})", "skinList[2]"}),
    [](const auto& info) { return std::string(info.param.name); });
