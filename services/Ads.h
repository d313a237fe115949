#pragma once
// The advertising policy the screens use: rewarded adverts with a completion callback, paced
// interstitials that VIP players never see, and the start-up choice between the real and the
// test ad settings, made from the player's country.

#include "core/Singleton.h"
#include "platform/core/ResetOnCopy.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/PerWorld.h"
#include "services/AdsSetting.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Ads : public Singleton<Ads>
{
public:
    static constexpr const char* TYPE = "Ads";

    static inline const sq::PerWorld<std::string> UserCountryCode;
    const std::vector<std::string> TEST_AD_COUNTRY_LIST{"pk"};
    std::optional<AdsSetting> adsSetting;
    // Runtime: a copy is a new policy, and no lookup of the original's carries over.
    sq::ResetOnCopy<bool> initialized{false};
    float InterstitialTime = 0.0f; // seconds since start-up of the last interstitial
    int InterstitialIntervalTime = 35;

    // The live policy without creating one; none while shutting down.
    static Ads* Existing() { return CachedInstance(); }

    // Looks the country up once per process, then chooses the settings; later calls return at once.
    void Init();
    // `callback(true)` runs once if, and only if, the host reports the advert watched.
    void ShowRewardedAd(std::function<void(bool)> callback, const std::string& placementName);
    void ShowInterstitial(const std::string& placement);

    bool LookupInFlight() const { return m_lookupRequest != 0 || m_lookupRunning; }

    void OnDisable() override;
    void OnDestroy() override;

private:
    sq::Routine LookupCountry();
    void InternalInit();
    void DropLookup();

    sq::ResetOnCopy<bool> m_lookupRunning{false};
    sq::ResetOnCopy<sq::HttpClient::RequestId> m_lookupRequest{0};
};
