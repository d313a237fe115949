/*
 * Turns a JSON document of named colours into a palette and resolves names against it. Read
 * validates the document and fills the map, taking hex strings or number arrays through the two
 * helpers. Find loads the palette from its fixed resource path and looks a name up, with an
 * optional alpha after a slash; Get wraps Find with a fallback colour.
 */
#include "platform/ui/UIPalette.h"

#include "platform/resources/Resources.h"

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
bool HexColor(const std::string& s, Color& out)
{
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
        s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    // The digit check above keeps std::stoi from throwing. "#FF8000" gives 255/255, 128/255 and
    // 0/255, about (1, 0.5, 0), and alpha 1 as it has no fourth pair.
    auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
    out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return true;
}

bool ArrayColor(const nlohmann::json& j, Color& out)
{
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    float v[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i)
    {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
        // The negated range test also turns NaN away.
        if (!(v[i] >= 0.0f && v[i] <= 1.0f)) return false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}
} // namespace

bool UIPalette::Read(const nlohmann::json& doc, UIPalette& out, std::string& error)
{
    auto colors = doc.is_object() ? doc.find("colors") : doc.end();
    if (!doc.is_object() || colors == doc.end() || !colors->is_object())
    {
        error = "palette: expected {\"colors\": {name: colour, ...}}";
        return false;
    }
    for (auto it = colors->begin(); it != colors->end(); ++it)
    {
        Color c;
        bool ok = it->is_string() ? HexColor(it->get<std::string>(), c) : ArrayColor(*it, c);
        // Find cuts a name at its first slash, so a key containing one could not be looked up.
        if (!ok || it.key().empty() || it.key().find('/') != std::string::npos)
        {
            error = "palette: colors." + it.key() +
                    ": expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1";
            return false;
        }
        out.colors[it.key()] = c;
    }
    return true;
}

bool UIPalette::Find(Resources& resources, const std::string& name, Color& out)
{
    const UIPalette* palette = resources.LoadAsset<UIPalette>(PATH);
    if (!palette) return false;
    size_t slash = name.find('/');
    auto it = palette->colors.find(name.substr(0, slash));
    if (it == palette->colors.end()) return false;
    Color c = it->second;
    if (slash != std::string::npos)
    {
        const char* start = name.c_str() + slash + 1;
        char* end = nullptr;
        errno = 0;
        float alpha = std::strtof(start, &end);
        // The whole text after the slash must be a number: "Primary/0.5x" fails because parsing
        // stops at the x.
        if (end == start || *end != '\0' || errno != 0 || !(alpha >= 0.0f && alpha <= 1.0f)) return false;
        c.a = alpha;
    }
    out = c;
    return true;
}

Color UIPalette::Get(Resources& resources, const std::string& name)
{
    Color c{1.0f, 0.0f, 1.0f, 1.0f};
    // Find writes c only on success, so a failed lookup leaves the magenta in place.
    Find(resources, name, c);
    return c;
}
} // namespace sq
