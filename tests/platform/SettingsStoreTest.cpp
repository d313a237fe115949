// Behaviour every settings store shares, run against the memory and the SQLite store.

#include "platform/store/MemorySettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"
#include "platform/trace/Trace.h"
#include "tests/support/ScratchDir.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
// One row of the parameter table: a label and a factory, so the test bodies use the SettingsStore
// interface without knowing which class is behind it.
struct StoreKind
{
    // gtest finds this when it prints a parameter, and shows the label instead of the struct's raw
    // bytes.
    friend void PrintTo(const StoreKind& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::function<std::unique_ptr<SettingsStore>(const ScratchDir&)> make;
};

const StoreKind STORE_KINDS[] = {
    {"Memory", [](const ScratchDir&) { return std::make_unique<MemorySettingsStore>(); }},
    {"Sqlite",
     [](const ScratchDir& dir) { return std::make_unique<SqliteSettingsStore>(dir / "settings.db"); }},
};

class SettingsStoreTest : public ::testing::TestWithParam<StoreKind>
{
protected:
    // Must stay above store: members are built in this order and destroyed in reverse, so the
    // directory exists when the factory runs and goes only after the store is closed.
    ScratchDir dir;
    std::unique_ptr<SettingsStore> store = GetParam().make(dir);
};

// Lets floats be compared by representation. -0.0f == 0.0f is true, yet their bits are 0x80000000
// and 0, so == would miss a lost sign.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

TEST_P(SettingsStoreTest, MissingKeysGiveTheDefault)
{
    EXPECT_FALSE(store->HasKey("absent"));
    EXPECT_EQ(store->GetString("absent", "fallback"), "fallback");
    EXPECT_EQ(store->GetInt("absent", -1), -1);
    EXPECT_EQ(store->GetFloat("absent", 1.0f), 1.0f);
    EXPECT_EQ(store->GetString("absent"), "");
    EXPECT_EQ(store->GetInt("absent"), 0);
}

TEST_P(SettingsStoreTest, ValuesRoundTripExactly)
{
    // The explicit length keeps the NUL inside; built from the bare literal, the string would end
    // after "a".
    const std::string withNul("a\0b", 3);
    const std::string strings[] = {"", "{\"coins\":460,\"level\":3}", "Grüße ✓", withNul,
                                   std::string(100000, 'x')};
    for (const std::string& s : strings)
    {
        ASSERT_TRUE(store->SetString("s", s));
        EXPECT_EQ(store->GetString("s", "default"), s);
    }
    for (int32_t i : {0, 1, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    {
        ASSERT_TRUE(store->SetInt("i", i));
        // The default is none of the values written, so a lost value cannot pass for a stored one.
        // The string and float loops do the same.
        EXPECT_EQ(store->GetInt("i", 12345), i);
    }
    for (float f : {0.0f, -0.0f, 0.16666667f, 1.0f, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN,
                    std::numeric_limits<float>::infinity()})
    {
        ASSERT_TRUE(store->SetFloat("f", f));
        EXPECT_EQ(Bits(store->GetFloat("f", 42.0f)), Bits(f)) << f;
    }
}

TEST_P(SettingsStoreTest, AValueKeepsItsType)
{
    // The same number goes in under three types, so a store that converted between them would
    // return 7 below instead of the default.
    store->SetString("s", "7");
    store->SetInt("i", 7);
    store->SetFloat("f", 7.0f);
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("i", "d"), "d");
    EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store->GetInt("f", -1), -1);
    EXPECT_EQ(store->GetString("f", "d"), "d");

    // Writing another type replaces the type too.
    store->SetFloat("i", 2.5f);
    EXPECT_EQ(store->GetInt("i", -1), -1);
    EXPECT_EQ(store->GetFloat("i"), 2.5f);
}

TEST_P(SettingsStoreTest, KeysAreDataNotCode)
{
    const std::string keys[] = {"",           "user.dat", "it's", "x'); DROP TABLE settings; --",
                                "\"quoted\"", "?1",       "ключ"};
    // All keys are written before any is read, each with its own index, so two keys that collapsed
    // into one would show up as a wrong number.
    for (size_t i = 0; i < std::size(keys); ++i)
        store->SetInt(keys[i], int32_t(i));
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_TRUE(store->HasKey(keys[i])) << keys[i];
        EXPECT_EQ(store->GetInt(keys[i], -1), int32_t(i)) << keys[i];
    }
    // This is the fourth key up to its quote; it must not have become a key by itself.
    EXPECT_FALSE(store->HasKey("x"));
}

TEST_P(SettingsStoreTest, DeleteKeyAndDeleteAll)
{
    store->SetString("a", "1");
    store->SetInt("b", 2);
    store->SetFloat("c", 3.0f);
    store->DeleteKey("a");
    // Deleting a key that does not exist is allowed and leaves the others alone.
    store->DeleteKey("never-there");
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_TRUE(store->HasKey("b"));
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_FALSE(store->HasKey("c"));
    EXPECT_TRUE(store->SetInt("b", 5));
    EXPECT_EQ(store->GetInt("b"), 5);
    EXPECT_TRUE(store->Save());
}

TEST_P(SettingsStoreTest, NaNIsRefusedAndTheOldValueKept)
{
    store->SetFloat("f", 1.5f);
    // SQLite stores a bound NaN as NULL, so it could not be read back. The setter has to return
    // false before it touches the old value.
    EXPECT_FALSE(store->SetFloat("f", std::nanf("")));
    EXPECT_EQ(store->GetFloat("f"), 1.5f);
}

TEST_P(SettingsStoreTest, EverySetterTracesItsKey)
{
    TraceCapture capture;
    store->SetString("user.dat", "{}");
    store->SetInt("SoundOn", 0);
    store->SetFloat("LevelListPosition", 1.0f);
    store->GetInt("SoundOn");
    store->DeleteKey("SoundOn");
    auto events = capture.OfKind("store");
    // Five calls give three events: the read and the delete add none of this kind. ASSERT stops
    // here, before the indexing below could run past a shorter list.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["key"], "user.dat");
    EXPECT_EQ(events[1]["key"], "SoundOn");
    EXPECT_EQ(events[2]["key"], "LevelListPosition");
}

// The label becomes the end of the test's name, so labels must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreTest, ::testing::ValuesIn(STORE_KINDS),
                         [](const auto& info) { return std::string(info.param.name); });
