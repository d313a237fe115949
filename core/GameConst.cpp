#include "core/GameConst.h"

#include "platform/resources/Resources.h"
#include "platform/scene/World.h"

#include <nlohmann/json.hpp>

const GameConst* GameConst::data = nullptr;
GameConst GameConst::blank;

const GameConst& GameConst::Data()
{
    if (!data)
    {
        sq::World* world = sq::World::Current();
        data = world ? world->resources().LoadAsset<GameConst>("GameConst") : nullptr;
        if (!data) data = &blank;
    }
    return *data;
}

void GameConst::Reset()
{
    data = nullptr;
}

bool GameConst::Read(const nlohmann::json& doc, GameConst& out, std::string& error)
{
    if (!doc.is_object())
    {
        error = "GameConst: expected an object";
        return false;
    }
    if (auto it = doc.find("characterLayer"); it != doc.end())
    {
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
        {
            error = "GameConst: characterLayer: expected a layer number 0 to 31";
            return false;
        }
        out.characterLayer = it->get<int>();
    }
    if (auto it = doc.find("elementLayer"); it != doc.end())
    {
        // A list of layer numbers.
        if (!it->is_array())
        {
            error = "GameConst: elementLayer: expected an array of layer numbers";
            return false;
        }
        for (const auto& l : *it)
        {
            if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 31)
            {
                error = "GameConst: elementLayer: expected layer numbers 0 to 31";
                return false;
            }
            out.elementLayer.value |= 1u << l.get<int>();
        }
    }
    return true;
}
