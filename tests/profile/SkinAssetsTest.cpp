// The packaged skins: the catalogue, every skin's model template and preview picture, and the
// previews being what the preview tool renders from the templates today.

#include "platform/render/Picture.h"
#include "platform/render/Renderers.h"
#include "platform/resources/Resources.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "player/SkinModel.h"
#include "profile/ShopManager.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <set>

using namespace sq;

namespace
{
using SkinAssetsTest = ProfileFixture;

// Checks the skins that ship with the game and the picture code that loads their previews. The
// fixture's tests walk the catalogue of the running shop manager and look up a model and a preview
// for every id. Others run the preview tool as a separate process, found beside the game
// executable, and judge it by its exit status and the pictures it writes. The Picture tests at the
// end decode bytes and load files directly, without the shop.
std::string SkinPreviewExe()
{
    return (std::filesystem::path(SQ_SQUISHLANE_EXE).parent_path() / "skinpreview").string();
}

// Runs the command through the shell with its output discarded. std::system returns a wait status,
// which has to be unpacked to get the exit code; a tool ended by a signal gives -1.
int RunTool(const std::string& command)
{
    int status = std::system((command + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST_F(SkinAssetsTest, TheCatalogueStartsWithDefaultAndHoldsAtLeastTwelveSkins)
{
    ShopManager* shop = ShopManager::Instance();
    ASSERT_TRUE(shop->CatalogueLoaded());
    const std::vector<std::string>& skins = shop->Data().skinList;
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_GE(skins.size(), 12u);
    EXPECT_EQ(skins.front(), ShopManager::DEFAULT_SKIN);
    // A set drops repeats, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(std::set<std::string>(skins.begin(), skins.end()).size(), skins.size());
}

TEST_F(SkinAssetsTest, EverySkinHasAModelWithItsSkinModelAndAPreview)
{
    ShopManager* shop = ShopManager::Instance();
    std::set<std::string> looks; // the pixels as bytes (a set of byte vectors trips GCC 12 at -O3)
    for (const std::string& id : shop->Data().skinList)
    {
        SCOPED_TRACE(id);
        const Template* model = shop->GetSkinModel(id);
        ASSERT_NE(model, nullptr);
        // Placed in the fixture's world so that its components and children can be examined, and
        // destroyed at the end of each round so that figures do not pile up.
        SceneObject* instance = model->Instantiate(*world);
        auto* skin = instance->GetComponent<SkinModel>();
        ASSERT_NE(skin, nullptr) << "the SkinModel sits on the template's root";
        ASSERT_TRUE(skin->bubble);
        EXPECT_TRUE(skin->bubble->transform.IsChildOf(&instance->transform));
        EXPECT_FALSE(skin->bubble->ActiveSelf()) << "the bubble shows only in bubble mode";
        EXPECT_EQ(skin->mainColor.a, 1.0f);
        EXPECT_NE(instance->GetComponentInChildren<Animator>(), nullptr);
        // Parts are looked up by these exact names, so renaming one in a template fails here.
        for (const char* part : {"Head", "Body", "ArmLeft", "ArmRight", "LegLeft", "LegRight"})
        {
            Transform* t = instance->transform.Find(part);
            ASSERT_NE(t, nullptr) << part;
            EXPECT_NE(t->Owner()->GetComponent<MeshRenderer>(), nullptr) << part;
        }

        auto preview = shop->GetSkinPreview(id);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->width, 256);
        EXPECT_EQ(preview->height, 256);
        EXPECT_EQ(preview->Pixel(0, 0).a, 0.0f) << "transparent background";
        EXPECT_EQ(preview->Pixel(128, 128).a, 1.0f) << "the figure fills the middle";
        // The second call must return the very same picture object, not an equal copy.
        EXPECT_EQ(shop->GetSkinPreview(id), preview) << "loaded once";
        looks.insert(std::string(preview->rgba.begin(), preview->rgba.end()));
        world->Destroy(instance);
    }
    // Identical previews collapse into one set entry, so two skins that look alike make the set
    // smaller than the catalogue.
    EXPECT_EQ(looks.size(), shop->Data().skinList.size()) << "every skin looks different";
}

// ctest-labels: gl
TEST_F(SkinAssetsTest, ThePreviewsAreWhatTheToolRendersFromTheTemplates)
{
    // The tool draws into a scratch directory, so the packaged pictures it is compared with stay
    // untouched.
    ScratchDir out;
    ASSERT_EQ(RunTool(SkinPreviewExe() + " --out " + out.Path().string()), 0);
    ShopManager* shop = ShopManager::Instance();
    for (const std::string& id : shop->Data().skinList)
    {
        SCOPED_TRACE(id);
        std::string error;
        auto fresh = Picture::Decode(ReadFileBytes(out / (id + ".png")), error);
        auto committed = shop->GetSkinPreview(id);
        ASSERT_NE(fresh, nullptr) << error;
        ASSERT_NE(committed, nullptr);
        // The loop below indexes both buffers with one counter, so different sizes must end the
        // test first.
        ASSERT_EQ(fresh->rgba.size(), committed->rgba.size());
        // Exact on this machine; the tolerance only absorbs another compiler's last-bit rounding.
        size_t off = 0;
        for (size_t i = 0; i < fresh->rgba.size(); ++i)
            if (std::abs(int(fresh->rgba[i]) - int(committed->rgba[i])) > 2) ++off;
        // A picture of 256 x 256 pixels with four bytes each has 262144 bytes, so up to 262 of
        // them may differ by more than 2.
        EXPECT_LE(off, fresh->rgba.size() / 1000) << "rerun skinpreview and commit the pictures";
    }
}

// Exit status 2 stands for an argument the tool refuses, and 1 for an asset directory that does
// not exist.
TEST(SkinPreviewTool, RefusesBadArguments)
{
    ScratchDir out;
    EXPECT_EQ(RunTool(SkinPreviewExe() + " --only NoSuchSkin --out " + out.Path().string()), 2);
    EXPECT_EQ(RunTool(SkinPreviewExe() + " --size 3"), 2);
    EXPECT_EQ(RunTool(SkinPreviewExe() + " --assets " + (out / "no-such-dir").string()), 1);
}

TEST(Picture, RefusesBytesThatAreNotAPicture)
{
    std::string error;
    EXPECT_EQ(Picture::Decode("", error), nullptr);
    EXPECT_EQ(Picture::Decode("not a png at all", error), nullptr);
    EXPECT_FALSE(error.empty());
    // A PNG header that claims 5000 x 5000 pixels is refused before decoding.
    std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x88\0\0\x13\x88\x08\x06\0\0\0", 29);
    // The header above is given with its length, 29, because it contains zero bytes that would
    // otherwise end the string early.
    huge += std::string(4, '\0'); // the chunk's checksum, which is not checked
    // Cleared so that the message searched below can only come from this call.
    error.clear();
    EXPECT_EQ(Picture::Decode(huge, error), nullptr);
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
}

TEST(Picture, EachLoadIsTheCallersOwnAndReadsTheFileAsItIsNow)
{
    ScratchDir assets;
    Resources resources;
    resources.SetRoot(assets.Path());
    const std::filesystem::path shipped = Resources::DefaultRoot() / "Skins" / "Preview";
    // Every call overwrites the same P.png. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before the next load.
    const auto place = [&](const std::string& bytes)
    { std::ofstream(assets.Path() / "P.png", std::ios::binary) << bytes; };
    std::string error;
    const std::string frog = ReadFileBytes(shipped / "Frog.png");
    const std::string party = ReadFileBytes(shipped / "Party.png");
    // Decoded straight from the bytes, these are the reference for what Load should return.
    const auto frogPixels = Picture::Decode(frog, error);
    const auto partyPixels = Picture::Decode(party, error);
    ASSERT_TRUE(frogPixels && partyPixels);
    // If the two pictures were alike, the check after the swap would prove nothing.
    ASSERT_NE(frogPixels->rgba, partyPixels->rgba);

    place(frog);
    auto first = Picture::Load(resources, "P");
    ASSERT_NE(first, nullptr);
    // Blanks the caller's copy. Were the pixels shared between loads, the second load would come
    // back blank too.
    first->rgba.assign(first->rgba.size(), 0);
    auto second = Picture::Load(resources, "P");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rgba, frogPixels->rgba);
    EXPECT_EQ(second->path, "P");

    place(party);
    auto changed = Picture::Load(resources, "P");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->rgba, partyPixels->rgba);

    // A bad file is reported at every load, not only the first.
    place(frog.substr(0, frog.size() / 2));
    // Opened only now, so the count below covers just the two failing loads.
    TraceCapture capture;
    EXPECT_EQ(Picture::Load(resources, "P"), nullptr);
    EXPECT_EQ(Picture::Load(resources, "P"), nullptr);
    EXPECT_EQ(capture.OfKind("log").size(), 2u);
}
