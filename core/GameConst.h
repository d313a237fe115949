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

    // The cached asset; a blank one when "GameConst" is missing or bad.
    static const GameConst& Data();
    // Forgets the cached asset (a fresh world in tests).
    static void Reset();
    static bool Read(const nlohmann::json& doc, GameConst& out, std::string& error);

private:
    static const GameConst* data;
    static GameConst blank;
};
