#include "profile/ShopSave.h"

#include "platform/json/JsonFields.h"
#include "platform/json/JsonSalvage.h"
#include "platform/json/SafeJson.h"

using sq::JsonFields;

std::string ShopSave::Write() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["owned"] = owned;
    j["newUnlocks"] = newUnlocks;
    j["rvLocks"] = rvLocks;
    j["currentSkin"] = currentSkin;
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<ShopSave> ShopSave::Read(std::string_view text, std::vector<std::string>* problems,
                                       std::string* error)
{
    std::optional<nlohmann::ordered_json> parsed = sq::SafeJson::ParseOrderedObject(text, error);
    if (!parsed)
    {
        // A damaged record still gives every list entry and field that reads on its own.
        std::vector<std::string> lost;
        const std::string salvaged = sq::JsonSalvage::Object(text, &lost);
        if (salvaged.empty()) return std::nullopt;
        if (problems)
        {
            problems->push_back("damaged record (" + (error ? *error : std::string("not JSON")) +
                                "); its fields were read one by one");
            problems->insert(problems->end(), lost.begin(), lost.end());
        }
        parsed = sq::SafeJson::ParseOrderedObject(salvaged, nullptr);
        if (!parsed) return std::nullopt;
    }
    const nlohmann::ordered_json& doc = *parsed;
    ShopSave s;
    s.owned = JsonFields::ReadStringArray(doc, "owned", {}, problems);
    s.newUnlocks = JsonFields::ReadStringArray(doc, "newUnlocks", {}, problems);
    s.rvLocks = JsonFields::ReadStringArray(doc, "rvLocks", {}, problems);
    s.currentSkin = JsonFields::ReadString(doc, "currentSkin", {}, problems);
    return s;
}
