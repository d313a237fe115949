#pragma once
// The data asset "GameConst": the layer settings used by contact detection.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

struct LayerMask
{
    uint32_t value = 0;
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u); }
};

class GameConst
{
public:
    int characterLayer = 0;
    LayerMask elementLayer;

    // The current world's asset, loaded once per world; a blank one when "GameConst" is missing
    // or bad, or no world is current.
    static const GameConst& Data();
    static bool Read(const nlohmann::json& doc, GameConst& out, std::string& error);
};
