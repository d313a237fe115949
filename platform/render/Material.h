#pragma once
// A surface look: colour (with alpha), an optional texture resource and a shading kind. Materials
// are data assets ("Materials/RoadTop") or built in code; renderers share them by pointer.

#include "platform/math/Math.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace sq
{
class Material
{
public:
    std::string name;
    Color color;
    std::string texture;      // resource path of a picture, or empty
    bool transparent = false; // alpha-blended
    bool unlit = false;
    float glossiness = 0.2f;
    float rim = 0.0f;     // strength of the light on the outline (the jelly look)
    bool missing = false; // stands in for an asset that could not be loaded

    static bool Read(const nlohmann::json& doc, Material& out, std::string& error);
};
using MaterialPtr = std::shared_ptr<Material>;
} // namespace sq
