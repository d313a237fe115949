// The "GameConst" asset: layer numbers are checked on reading, and a bad one names its field.

#include "core/GameConst.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(GameConst, ReadsLayersAndRefusesBadOnesNamingTheField)
{
    // One asset text and what reading it must give. `error` is matched as a prefix, so the row
    // with 1.0 can leave out how the message ends. The last two fields are compared only when the
    // read succeeds.
    struct Case
    {
        const char* text;
        const char* error; // empty when the asset reads
        int characterLayer;
        // One bit per layer: [10, 31, 0] sets bits 10, 31 and 0, which is 0x80000401. Bit 31 needs
        // the unsigned literal.
        uint32_t elementMask;
    } cases[] = {
        {R"({"characterLayer": 9, "elementLayer": [10, 31, 0]})", "", 9, (1u << 10) | (1u << 31) | 1u},
        {R"({})", "", 0, 0},
        {R"({"characterLayer": 32})",
         "GameConst: characterLayer: expected a layer number 0 to 31, got the number 32", 0, 0},
        {R"({"characterLayer": 1.0})", "GameConst: characterLayer: expected a layer number 0 to 31", 0, 0},
        {R"({"elementLayer": 3})", "GameConst: elementLayer: expected an array of layer numbers", 0, 0},
        {R"({"elementLayer": [3, -1]})",
         "GameConst: elementLayer: expected a layer number 0 to 31, got the number -1", 0, 0},
        {R"([1])", "GameConst: expected an object", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        GameConst out;
        std::string error;
        bool ok = GameConst::Read(nlohmann::json::parse(c.text), out, error);
        // Success and an expected error must exclude each other: a read that wrongly succeeds
        // fails here, before any field is compared.
        EXPECT_EQ(ok, *c.error == '\0');
        if (ok)
        {
            EXPECT_EQ(out.characterLayer, c.characterLayer);
            EXPECT_EQ(out.elementLayer.value, c.elementMask);
        }
        else
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}
