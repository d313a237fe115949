/*
 * Reads the icon atlas description from JSON and turns icon names into texture coordinates. Read
 * checks each icon against the picture's size, so Uv can divide without checks of its own.
 */
#include "platform/ui/UIIcons.h"

#include "platform/resources/Resources.h"

#include <nlohmann/json.hpp>

namespace sq
{
// Stops at the first bad entry with its reason in error. By then out may already hold the picture,
// the size and some icons, so use it only when this returns true.
bool UIIcons::Read(const nlohmann::json& doc, UIIcons& out, std::string& error)
{
    auto fail = [&](const std::string& what)
    {
        error = "icon atlas: " + what;
        return false;
    };
    if (!doc.is_object()) return fail("expected an object");
    auto picture = doc.find("picture");
    auto size = doc.find("size");
    auto icons = doc.find("icons");
    if (picture == doc.end() || !picture->is_string()) return fail("picture: expected a resource path");
    if (size == doc.end() || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() ||
        !(*size)[1].is_number_integer() || (*size)[0].get<int>() <= 0 || (*size)[1].get<int>() <= 0)
        return fail("size: expected [width, height] in pixels");
    if (icons == doc.end() || !icons->is_object()) return fail("icons: expected {name: [x, y, w, h]}");
    out.picture = picture->get<std::string>();
    out.width = (*size)[0].get<int>();
    out.height = (*size)[1].get<int>();
    for (auto it = icons->begin(); it != icons->end(); ++it)
    {
        const auto& r = *it;
        bool ok = r.is_array() && r.size() == 4;
        // Testing ok first keeps the loop from indexing a value that is not an array of four.
        for (size_t i = 0; ok && i < 4; ++i)
            ok = r[i].is_number_integer();
        if (ok)
        {
            Rect rect{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
            // Touching the far edge is allowed: in a picture 64 wide, x 48 with width 16 fits and
            // x 49 does not.
            ok = rect.x >= 0 && rect.y >= 0 && rect.HasArea() && rect.x + rect.width <= out.width &&
                 rect.y + rect.height <= out.height;
            if (ok) out.icons[it.key()] = rect;
        }
        if (!ok) return fail("icons." + it.key() + ": expected [x, y, w, h] inside the picture");
    }
    return true;
}

const UIIcons* UIIcons::Get(Resources& resources)
{
    return resources.LoadAsset<UIIcons>(PATH);
}

bool UIIcons::Uv(const std::string& name, float& u0, float& v0, float& u1, float& v1) const
{
    auto it = icons.find(name);
    if (it == icons.end()) return false;
    const Rect& r = it->second;
    // The rectangle is float, so this is not integer division: x 32 and width 16 in a picture 128
    // wide give 0.25 and 0.375.
    u0 = r.x / width;
    u1 = (r.x + r.width) / width;
    v0 = r.y / height;
    v1 = (r.y + r.height) / height;
    return true;
}
} // namespace sq
