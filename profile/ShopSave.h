#pragma once
// The shop record, stored whole under "shop_save" as compact JSON with the keys "owned",
// "newUnlocks", "rvLocks" and "currentSkin" in that order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ShopSave
{
    std::vector<std::string> owned;      // in the order obtained; may repeat
    std::vector<std::string> newUnlocks; // obtained and not yet worn
    std::vector<std::string> rvLocks;    // obtained through Claim
    std::string currentSkin;             // empty: none

    bool operator==(const ShopSave&) const = default;

    std::string Write() const;
    // None when the text is not a JSON object (or too large, too deep, not UTF-8). Keys may come in
    // any order; unknown keys are ignored; a missing or bad member keeps its field's default and,
    // when bad, is described in `problems`. Non-string list entries are left out.
    static std::optional<ShopSave> Read(std::string_view text, std::vector<std::string>* problems = nullptr,
                                        std::string* error = nullptr);
};
