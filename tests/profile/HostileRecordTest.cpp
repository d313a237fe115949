// Every input of JSONTestSuite's test_parsing, fed to each reader of stored or packaged JSON: the
// two records through the services that load them, and the catalogue through the resource loader.
// None of these is a record, so each must give the default (or no catalogue; the shop still owns
// and wears its built-in skin), without a crash, a hang or an exception, and a stored text must
// stay as it was.

#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/support/JsonCorpus.h"
#include "tests/support/ScratchDir.h"

using namespace sq;

namespace
{
enum class Reader
{
    UserRecord,
    ShopRecord,
    Catalogue
};

class HostileRecordTest : public ProfileFixture, public ::testing::WithParamInterface<Reader>
{
protected:
    ScratchDir assets;

    void Check(const std::string& text)
    {
        switch (GetParam())
        {
        case Reader::UserRecord:
        {
            store.SetString("user.dat", text);
            Restart();
            Profile* p = Profile::Instance();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->Data(), UserData{});
            Frame();
            EXPECT_EQ(store.GetString("user.dat"), text);
            break;
        }
        case Reader::ShopRecord:
        {
            store.SetString("shop_save", text);
            Restart();
            ShopManager* shop = ShopManager::Instance();
            ASSERT_NE(shop, nullptr);
            // Nothing in the corpus is a shop record: the player keeps the built-in skin.
            ShopSave builtIn;
            builtIn.owned = {shop->Data().skinList.at(0)};
            builtIn.currentSkin = builtIn.owned[0];
            EXPECT_EQ(shop->Record(), builtIn);
            Frame();
            EXPECT_EQ(store.GetString("shop_save"), text);
            break;
        }
        case Reader::Catalogue:
        {
            WriteFileBytes(assets / "ShopData.json", text);
            Restart(assets.Path());
            ShopManager* shop = ShopManager::Instance();
            ASSERT_NE(shop, nullptr);
            EXPECT_FALSE(shop->CatalogueLoaded());
            EXPECT_TRUE(shop->Record().owned.empty());
            EXPECT_EQ(shop->SkinInProgress(3), "");
            EXPECT_EQ(shop->RandomRewardSkin(), "");
            break;
        }
        }
    }
};
} // namespace

TEST_P(HostileRecordTest, GivesTheDefaultForEveryInput)
{
    const std::vector<CorpusFile> corpus = JsonCorpus();
    ASSERT_EQ(corpus.size(), JSON_CORPUS_FILES);
    for (const CorpusFile& input : corpus)
    {
        SCOPED_TRACE(input.name);
        ASSERT_NO_THROW(Check(input.text));
        store.DeleteAll();
    }
}

std::string ReaderName(const ::testing::TestParamInfo<Reader>& info)
{
    switch (info.param)
    {
    case Reader::UserRecord:
        return "UserRecord";
    case Reader::ShopRecord:
        return "ShopRecord";
    case Reader::Catalogue:
        return "Catalogue";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Readers, HostileRecordTest,
                         ::testing::Values(Reader::UserRecord, Reader::ShopRecord, Reader::Catalogue),
                         ReaderName);
