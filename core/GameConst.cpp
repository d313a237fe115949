/*
 * Hands out one settings object per world and parses its JSON form. Data() asks the current world
 * for its cached pointer, loads the asset on the first request and falls back to a shared blank
 * object. Read() checks the document member by member and stops at the first bad one with a
 * message in error.
 */
#include "core/GameConst.h"

#include "platform/json/StrictJson.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"

#include <nlohmann/json.hpp>

namespace
{
const GameConst BLANK;

// The asset lives in the world's resources, so the pointer to it is kept by the same world.
struct LoadedGameConst
{
    const GameConst* data = nullptr;
};
} // namespace

const GameConst& GameConst::Data()
{
    sq::World* world = sq::World::Current();
    if (!world) return BLANK;
    LoadedGameConst& loaded = world->State<LoadedGameConst>();
    if (!loaded.data)
    {
        loaded.data = world->resources().LoadAsset<GameConst>("GameConst");
        // Storing the blank's address marks the load as tried, so a failed load is not repeated on
        // later calls.
        if (!loaded.data) loaded.data = &BLANK;
    }
    return *loaded.data;
}

bool GameConst::Read(const nlohmann::json& doc, GameConst& out, std::string& error)
{
    if (!doc.is_object())
    {
        error = "GameConst: expected an object";
        return false;
    }
    if (const nlohmann::json* member = sq::StrictJson::Member(doc, "characterLayer"))
    {
        auto layer = sq::StrictJson::Layer(*member);
        if (!layer)
        {
            error = "GameConst: characterLayer: " + layer.Message();
            return false;
        }
        out.characterLayer = layer.value;
    }
    if (const nlohmann::json* member = sq::StrictJson::Member(doc, "elementLayer"))
    {
        if (!member->is_array())
        {
            error = "GameConst: elementLayer: expected an array of layer numbers";
            return false;
        }
        for (const nlohmann::json& entry : *member)
        {
            auto layer = sq::StrictJson::Layer(entry);
            if (!layer)
            {
                error = "GameConst: elementLayer: " + layer.Message();
                return false;
            }
            // Bits accumulate: layers 3 and 5 give 8 | 32 = 40, and a repeated layer changes
            // nothing.
            out.elementLayer.value |= 1u << layer.value;
        }
    }
    return true;
}
