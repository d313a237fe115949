#pragma once
// The skin catalogue, the data asset "ShopData": { "skinList": ["Default", "Frog", ...] }.
// Catalogue order is the order of the shop's items and of every skin choice.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

struct ShopData
{
    static constexpr size_t MAX_ID_LENGTH = 64;

    std::vector<std::string> skinList;

    // A skin id names resources ("Skins/<id>"), so it is a plain name: letters, digits, '_' or '-'.
    static bool IsSkinId(std::string_view id);
    // Refuses a catalogue that is not a non-empty list of distinct skin ids, naming the bad field.
    static bool Read(const nlohmann::json& doc, ShopData& out, std::string& error);
};
