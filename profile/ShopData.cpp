/*
 * Reads the list of skin ids from parsed JSON and stops at the first entry that is malformed or
 * repeated, leaving the reason in error.
 */
#include "profile/ShopData.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <set>

bool ShopData::IsSkinId(std::string_view id)
{
    if (id.empty() || id.size() > MAX_ID_LENGTH) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

bool ShopData::Read(const nlohmann::json& doc, ShopData& out, std::string& error)
{
    if (!doc.is_object())
    {
        error = fmt::format("ShopData: expected an object, got {}", doc.type_name());
        return false;
    }
    auto it = doc.find("skinList");
    if (it == doc.end() || !it->is_array() || it->empty())
    {
        error = "ShopData: skinList: expected a non-empty array of skin ids";
        return false;
    }
    // The views point at strings inside doc, which stay put, while those in out.skinList may move
    // as it grows.
    std::set<std::string_view> seen;
    // Entries are added as they pass, so after a false return from the loop the list holds just
    // those before the bad entry.
    out.skinList.clear();
    for (size_t i = 0; i < it->size(); ++i)
    {
        const nlohmann::json& entry = (*it)[i];
        // The type test has to come first, because get_ref throws on an entry that is not a
        // string.
        if (!entry.is_string() || !IsSkinId(entry.get_ref<const std::string&>()))
        {
            error = fmt::format(
                "ShopData: skinList[{}]: expected a skin id (letters, digits, '_' or '-', at most "
                "{} characters)",
                i, MAX_ID_LENGTH);
            return false;
        }
        const std::string& id = entry.get_ref<const std::string&>();
        if (!seen.insert(id).second)
        {
            error = fmt::format("ShopData: skinList[{}]: \"{}\" is listed twice", i, id);
            return false;
        }
        out.skinList.push_back(id);
    }
    return true;
}
