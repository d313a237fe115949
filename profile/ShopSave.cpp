/*
 * Turns the shop record into compact JSON text and back. Both directions use the same four keys,
 * so a field added to one must be added to the other.
 */
#include "profile/ShopSave.h"

#include "platform/json/JsonFields.h"
#include "platform/json/SafeJson.h"

using sq::JsonFields;

std::string ShopSave::Write() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["owned"] = owned;
    j["newUnlocks"] = newUnlocks;
    j["rvLocks"] = rvLocks;
    j["currentSkin"] = currentSkin;
    // Invalid UTF-8 in an id is replaced instead of making dump throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<ShopSave> ShopSave::Read(std::string_view text, std::vector<std::string>* problems,
                                       std::string* error)
{
    // A damaged record still gives every list entry and field that reads on its own.
    std::optional<nlohmann::ordered_json> parsed = sq::SafeJson::ParseRecord(text, error, problems);
    // Only text that yields no record at all ends here; a bad member below just leaves its field
    // empty and adds to the problems.
    if (!parsed) return std::nullopt;
    const nlohmann::ordered_json& doc = *parsed;
    ShopSave s;
    s.owned = JsonFields::ReadStringArray(doc, "owned", {}, problems);
    s.newUnlocks = JsonFields::ReadStringArray(doc, "newUnlocks", {}, problems);
    s.rvLocks = JsonFields::ReadStringArray(doc, "rvLocks", {}, problems);
    s.currentSkin = JsonFields::ReadString(doc, "currentSkin", {}, problems);
    return s;
}
