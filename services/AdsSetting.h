#pragma once
// The data asset "Adsseting": the ad-unit identifiers. A record built in code holds the ad
// network's public test identifiers; it stands in when the asset is missing and for test countries.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

class AdsSetting
{
public:
    static constexpr const char* RESOURCE_PATH = "Adsseting";

    std::string googleRewardUnitIdAndroid = "ca-app-pub-3940256099942544/5224354917";
    std::string googleInterstitialUnitIdAndroid = "ca-app-pub-3940256099942544/1033173712";
    std::string googleRewardUnitIdIphone = "ca-app-pub-3940256099942544/1712485313";
    std::string googleInterstitialUnitIdIphone = "ca-app-pub-3940256099942544/4411468910";
    bool debug = false;
    std::vector<std::string> testDeviceIds;

    // Missing members keep their defaults; a member of the wrong type makes the whole asset bad,
    // so that a damaged file never mixes real and test identifiers.
    static bool Read(const nlohmann::json& doc, AdsSetting& out, std::string& error);
};
