#pragma once
// The one palette every screen draws from (resource "UI/Palette"): colours by name, so a layout says
// "Primary" and a change of look is one edit. Template colour fields accept a palette name, or
// "Name/0.5" for that colour at alpha 0.5.

#include "platform/math/Math.h"

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace sq
{
class Resources;

struct UIPalette
{
    static constexpr const char* PATH = "UI/Palette";

    std::map<std::string, Color> colors;

    // The data-asset reader (Resources::LoadAsset).
    static bool Read(const nlohmann::json& doc, UIPalette& out, std::string& error);

    // A name or "Name/alpha"; false when the palette is missing, the name unknown or the alpha bad.
    static bool Find(Resources& resources, const std::string& name, Color& out);
    // As Find; magenta for what it cannot find, so a bad name shows on screen.
    static Color Get(Resources& resources, const std::string& name);
};
} // namespace sq
