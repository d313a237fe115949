#pragma once
// The icon atlas (resource "UI/Icons": a picture and the rectangle of every icon in it, drawn by
// tools/iconatlas). Pictures name an icon; the renderer draws that part of the atlas.

#include "platform/ui/Rect.h"

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace sq
{
class Resources;

struct UIIcons
{
    static constexpr const char* PATH = "UI/Icons";

    std::string picture; // the atlas picture's resource path
    int width = 0, height = 0;
    std::map<std::string, Rect> icons; // pixels, origin top-left

    static bool Read(const nlohmann::json& doc, UIIcons& out, std::string& error);
    // The atlas, or null when it is missing or bad (logged once).
    static const UIIcons* Get(Resources& resources);
    // Texture coordinates (0..1, v down from the top) of an icon; false for an unknown name.
    bool Uv(const std::string& name, float& u0, float& v0, float& u1, float& v1) const;
};
} // namespace sq
