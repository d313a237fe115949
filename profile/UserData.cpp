#include "profile/UserData.h"

#include "platform/json/JsonFields.h"
#include "platform/json/SafeJson.h"

using sq::FloatOrderedJson;
using sq::JsonFields;

std::string UserData::Write() const
{
    FloatOrderedJson j = FloatOrderedJson::object();
    j["vip"] = vip;
    j["firstOpen"] = firstOpen;
    j["rateShowed"] = rateShowed;
    j["coins"] = coins;
    j["level"] = level;
    j["currentSkin"] = currentSkin;
    j["ownedSkins"] = ownedSkins;
    j["skinProgress"] = skinProgress;
    j["unlockSkinIndex"] = unlockSkinIndex;
    j["keyAmount"] = keyAmount;
    // Strings only ever come from a record that was checked as UTF-8, but a write must never throw.
    return j.dump(-1, ' ', false, FloatOrderedJson::error_handler_t::replace);
}

std::optional<UserData> UserData::Read(std::string_view text, std::vector<std::string>* problems,
                                       std::string* error)
{
    // Read through doubles: a number too large for a float must cost only its own field. The
    // shortest text of a float, which Write produces, still reads back to the same float.
    // A damaged record still gives every field that reads on its own.
    std::string salvaged;
    std::optional<nlohmann::ordered_json> parsed =
        sq::SafeJson::ParseRecord(text, error, problems, &salvaged);
    if (!parsed) return std::nullopt;
    if (!salvaged.empty()) text = salvaged;
    const nlohmann::ordered_json& doc = *parsed;
    UserData d;
    d.vip = JsonFields::ReadBool(doc, "vip", d.vip, problems);
    d.firstOpen = JsonFields::ReadBool(doc, "firstOpen", d.firstOpen, problems);
    d.rateShowed = JsonFields::ReadBool(doc, "rateShowed", d.rateShowed, problems);
    d.coins =
        JsonFields::ReadInt(doc, "coins", d.coins, JsonFields::INT_LOWEST, JsonFields::INT_HIGHEST, problems);
    d.level =
        JsonFields::ReadInt(doc, "level", d.level, JsonFields::INT_LOWEST, JsonFields::INT_HIGHEST, problems);
    d.currentSkin = JsonFields::ReadString(doc, "currentSkin", d.currentSkin, problems);
    d.ownedSkins = JsonFields::ReadStringArray(doc, "ownedSkins", d.ownedSkins, problems);
    d.skinProgress = JsonFields::ReadFloat(doc, "skinProgress", d.skinProgress, 0.0f, 1.0f, problems);
    // Through a double a few floats come back one bit off; the float reading is exact whenever the
    // whole text has no number too large for a float.
    if (auto exact = sq::SafeJson::ParseFloatOrdered(text); exact && exact.value->is_object())
        d.skinProgress =
            JsonFields::ReadFloat(*exact.value, "skinProgress", d.skinProgress, 0.0f, 1.0f, nullptr);
    // Counts: a negative one could only come from a damaged record.
    d.unlockSkinIndex =
        JsonFields::ReadInt(doc, "unlockSkinIndex", d.unlockSkinIndex, 0, JsonFields::INT_HIGHEST, problems);
    d.keyAmount = JsonFields::ReadInt(doc, "keyAmount", d.keyAmount, 0, JsonFields::INT_HIGHEST, problems);
    return d;
}
