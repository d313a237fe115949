// The stored form of the profile record: exact text, any key order, partly damaged records and
// the float that must read back bit for bit.

#include "profile/UserData.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace
{
// Checks the profile record's text form by writing records, reading them back and reading
// hand-damaged text. Read returns no record when nothing can be saved from the text; otherwise it
// returns one whose bad fields hold defaults, with the trouble listed through the optional
// problems and error arguments. The damage tests therefore compare the whole record, so that a
// field lost by mistake shows up as well. Floats are compared by their bits through the two
// helpers here.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The reverse of Bits, used to build floats from exact patterns. Copying the bytes avoids the
// undefined behaviour of reading one type through a pointer to another.
float FromBits(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
} // namespace

TEST(UserData, IsWrittenCompactlyWithTheTenKeysInOrder)
{
    // A fresh record writes all ten keys, defaults included.
    EXPECT_EQ(UserData{}.Write(), R"({"vip":false,"firstOpen":true,"rateShowed":false,"coins":0,"level":1,)"
                                  R"("currentSkin":"Default","ownedSkins":[],"skinProgress":0.0,)"
                                  R"("unlockSkinIndex":0,"keyAmount":0})");
    UserData d;
    d.vip = true;
    d.firstOpen = false;
    d.coins = 460;
    d.level = 3;
    d.ownedSkins = {"Default", "Frog"};
    // One sixth has no exact binary form. Eight digits, 0.16666667, are enough here for the reader
    // to get the same float back.
    d.skinProgress = 1.0f / 6.0f;
    d.unlockSkinIndex = 2;
    d.keyAmount = 1;
    EXPECT_EQ(d.Write(),
              R"({"vip":true,"firstOpen":false,"rateShowed":false,"coins":460,"level":3,)"
              R"("currentSkin":"Default","ownedSkins":["Default","Frog"],"skinProgress":0.16666667,)"
              R"("unlockSkinIndex":2,"keyAmount":1})");
    EXPECT_EQ(UserData::Read(d.Write()), d);
}

TEST(UserData, ReadsKeysInAnyOrderAndIgnoresUnknownOnes)
{
    // The unknown key holds a nested object, which has to be skipped as a whole. Negative coins
    // are accepted, unlike the negative counts refused further down.
    auto d = UserData::Read(R"({"keyAmount":2,"level":61,"extra":{"x":[1,2]},"coins":-5,"vip":true,)"
                            R"("skinProgress":0.5,"unlockSkinIndex":4,"ownedSkins":["A"],"rateShowed":true,)"
                            R"("currentSkin":"Frog","firstOpen":false})");
    ASSERT_TRUE(d);
    // Filled by position, so the order of the members in UserData matters; swapping two of the
    // same type would still compile.
    UserData expected{true, false, true, -5, 61, "Frog", {"A"}, 0.5f, 4, 2};
    EXPECT_EQ(*d, expected);
}

// One bad or missing member takes its field's default; the rest of the progress loads.
struct PartialCase
{
    friend void PrintTo(const PartialCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* text;
    UserData expected;
    // Counts bad fields and bad list entries. A member that is missing or null takes its default
    // without being counted.
    size_t problems;
};

// Starts from the coins and level that most case texts carry, so each case states only what
// differs. The parameter is a plain function pointer, so the lambdas passed in cannot capture.
UserData With(void (*change)(UserData&))
{
    UserData d;
    d.coins = 900;
    d.level = 12;
    change(d);
    return d;
}

class UserDataPartial : public ::testing::TestWithParam<PartialCase>
{
};

TEST_P(UserDataPartial, KeepsTheGoodFields)
{
    std::vector<std::string> problems;
    auto d = UserData::Read(GetParam().text, &problems);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, GetParam().expected);
    EXPECT_EQ(problems.size(), GetParam().problems);
    // Every problem has to name its field.
    for (const std::string& p : problems)
        EXPECT_NE(p.find("field \""), std::string::npos) << p;
}

// 2147483648 is one more than a 32-bit int holds, so level falls back to 1. For coins 900.5 is
// refused, but 9e2 is the whole number 900 and passes. A null member is no problem, yet a null
// inside the skin list is, so the list with 3 and null reports two.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDataPartial,
    ::testing::Values(
        PartialCase{"MissingKeys", R"({"coins":900,"level":12})", With([](UserData&) {}), 0},
        PartialCase{"NullMember", R"({"coins":900,"level":12,"vip":null})", With([](UserData&) {}), 0},
        PartialCase{"HugeNumber", R"({"coins":1e300,"level":12})", With([](UserData& d) { d.coins = 0; }), 1},
        PartialCase{"PastInt32", R"({"coins":900,"level":2147483648})",
                    With([](UserData& d) { d.level = 1; }), 1},
        PartialCase{"StringForNumber", R"({"coins":"900","level":12,"keyAmount":3})",
                    With(
                        [](UserData& d)
                        {
                            // The text "900" is not converted, so coins takes its default, while
                            // the keyAmount that follows is still read.
                            d.coins = 0;
                            d.keyAmount = 3;
                        }),
                    1},
        PartialCase{"FractionForInt", R"({"coins":900.5,"level":12})", With([](UserData& d) { d.coins = 0; }),
                    1},
        PartialCase{"WholeFloatForInt", R"({"coins":9e2,"level":12})", With([](UserData&) {}), 0},
        PartialCase{"NumberForBool", R"({"coins":900,"level":12,"vip":1})", With([](UserData&) {}), 1},
        PartialCase{"ProgressOutOfRange", R"({"coins":900,"level":12,"skinProgress":7})",
                    With([](UserData&) {}), 1},
        PartialCase{"NegativeCount", R"({"coins":900,"level":12,"keyAmount":-1,"unlockSkinIndex":-3})",
                    With([](UserData&) {}), 2},
        PartialCase{"SkinListNotAList", R"({"coins":900,"level":12,"ownedSkins":"Frog"})",
                    With([](UserData&) {}), 1},
        PartialCase{"SkinListWithBadEntries",
                    R"({"coins":900,"level":12,"ownedSkins":["Frog",3,null,"Cat"]})",
                    With(
                        [](UserData& d) {
                            // The good entries on both sides of the bad ones stay, in their order.
                            d.ownedSkins = {"Frog", "Cat"};
                        }),
                    2},
        PartialCase{"ObjectForString", R"({"coins":900,"level":12,"currentSkin":{"id":"Frog"}})",
                    With([](UserData&) {}), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserData, TextThatIsNotARecordGivesNothing)
{
    // 5000 nested arrays: deep nesting has to come back as an error like any other unusable text.
    // The loop also tries texts padded with 2 and 5 MiB of spaces.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    for (const std::string& text :
         {std::string(""), std::string("not json"), std::string("[1,2]"), std::string("\"user\""),
          std::string("42"), std::string("null"), std::string("{\"currentSkin\":\"\xff\"}"),
          std::string("{\"coins\":\"\x01\xff\"}"), std::string(R"({"coins":)"), deep,
          std::string(2 << 20, ' '), std::string("{\"coins\"") + std::string(5 << 20, ' ') + ":5}"})
    {
        std::string error;
        // The problems argument may be null while the error is still filled in.
        EXPECT_FALSE(UserData::Read(text, nullptr, &error)) << text.substr(0, 40);
        EXPECT_FALSE(error.empty());
    }
}

TEST(UserData, SkinProgressReadsBackToTheSameFloat)
{
    // Includes both ends of the range and the smallest positive float, pattern 0x00000001.
    std::vector<float> values = {0.0f, 1.0f, FromBits(0x00000001u), FromBits(0x15ae43fdu), 0.1f, 0.7f};
    for (int i = 0; i <= 6; ++i)
        values.push_back(float(i) / 6.0f);
    // Adding 1/6 repeatedly rounds at every step, so these sums need not equal the i / 6 values
    // above; min keeps them from passing 1.
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i)
        values.push_back(sum = std::min(sum + 1.0f / 6.0f, 1.0f)); // as the result screen adds it up
    // The fixed seed lets a failing value come up again on the next run.
    std::mt19937 rng(7);
    // The patterns of non-negative floats rise with their values and 0x3f800000 is 1.0, so this
    // range stays within 0 to 1. Drawing patterns evenly also gives many very small values.
    std::uniform_int_distribution<uint32_t> bits(0, 0x3f800000u); // every float from 0 to 1
    for (int i = 0; i < 200000; ++i)
        values.push_back(FromBits(bits(rng)));
    for (float f : values)
    {
        UserData d;
        d.skinProgress = f;
        auto back = UserData::Read(d.Write());
        ASSERT_TRUE(back);
        // Stops at the first mismatch and prints the text, so that one bad value does not produce
        // a flood of failures.
        ASSERT_EQ(Bits(back->skinProgress), Bits(f)) << d.Write();
    }
}

TEST(UserData, ReadsAFloatWrittenAsItsExactDouble)
{
    // The same float as above, written with a double's digits. Narrowing it must give the bits of
    // 1/6 again.
    auto d = UserData::Read(R"({"skinProgress":0.1666666716337204})");
    ASSERT_TRUE(d);
    EXPECT_EQ(Bits(d->skinProgress), Bits(1.0f / 6.0f));
}

// A damaged record keeps every field that reads on its own; the issue that started this: one bad
// byte inside an unused skin id must not cost 98,765 gems and level 42.
TEST(UserData, ADamagedRecordKeepsEveryFieldThatReadsCleanly)
{
    // These fields are set away from their defaults so that losing one of them changes the
    // comparison.
    UserData rich;
    rich.coins = 98765;
    rich.level = 42;
    rich.keyAmount = 2;
    rich.skinProgress = 0.5f;
    rich.ownedSkins = {"Frog", "Cat"};
    const std::string good = rich.Write();
    // Changes the first occurrence only. The text searched for must occur in the record, or
    // std::string::replace throws.
    auto replace = [&good](const std::string& what, const std::string& with)
    {
        std::string t = good;
        t.replace(t.find(what), what.size(), with);
        return t;
    };
    struct Case
    {
        const char* name;
        std::string text;
        std::function<void(UserData&)> expect; // applied to `rich` to give the expected record
    };
    // The cut-off case ends inside the key unlockSkinIndex, ten characters in. That field already
    // has its default of 0, so only keyAmount, written after it, is expected to change. Bytes
    // after the closing brace cost no field, and neither does the deeply nested unknown value, but
    // both must still be reported.
    const std::vector<Case> cases = {
        {"BadUtf8InAnUnusedSkinId", replace("\"Frog\"", "\"Fr\xffog\""),
         [](UserData& d) { d.ownedSkins = {"Cat"}; }},
        {"BadUtf8InTheCurrentSkin", replace("\"Default\"", "\"De\xc3\x28\""),
         [](UserData& d) { d.currentSkin = "Default"; }},
        {"AFlippedQuote", replace("\"keyAmount\":2", "\"keyAmount':2"), [](UserData& d) { d.keyAmount = 0; }},
        {"CutOffAtTheEnd", good.substr(0, good.find("\"unlockSkinIndex\"") + 10),
         [](UserData& d) { d.keyAmount = 0; }},
        {"NulInsideAString", replace("Cat", std::string("C\0t", 3)),
         [](UserData& d) { d.ownedSkins = {"Frog"}; }},
        {"GarbageAfterTheEnd", good + std::string("\0\xfe", 2), [](UserData&) {}},
        {"ADamagedNumber", replace("98765", "98#65"), [](UserData& d) { d.coins = 0; }},
        {"ADeepValueBeside",
         replace("\"vip\":false",
                 "\"x\":" + std::string(3000, '[') + std::string(3000, ']') + ",\"vip\":false"),
         [](UserData&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so the edits of one do not reach the next.
        UserData expected = rich;
        c.expect(expected);
        std::vector<std::string> problems;
        std::string error;
        std::optional<UserData> read = UserData::Read(c.text, &problems, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(*read, expected);
        // Read succeeds here and still fills in both outputs, so a caller can tell a repaired
        // record from an intact one.
        EXPECT_FALSE(problems.empty()) << "a damaged record reads as damaged";
        EXPECT_FALSE(error.empty());
    }
}
