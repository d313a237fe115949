#pragma once
// The player's progress record, stored whole under "user.dat" as compact JSON with its ten keys in
// the order of the fields below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UserData
{
    bool vip = false;
    bool firstOpen = true;
    bool rateShowed = false;
    int32_t coins = 0;
    int32_t level = 1;
    std::string currentSkin = "Default";
    std::vector<std::string> ownedSkins;
    float skinProgress = 0.0f; // 0 to 1
    int32_t unlockSkinIndex = 0;
    int32_t keyAmount = 0;

    bool operator==(const UserData&) const = default;

    std::string Write() const;
    // None when the text is not a JSON object (or too large, too deep, not UTF-8). Keys may come in
    // any order; unknown keys are ignored; a missing or bad member keeps its field's default and,
    // when bad, is described in `problems`.
    static std::optional<UserData> Read(std::string_view text, std::vector<std::string>* problems = nullptr,
                                        std::string* error = nullptr);
};
