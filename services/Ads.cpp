/*
 * Decides when adverts may show and which settings apply, then hands requests to AdEmpty. Init
 * starts a routine that asks for the country and lets InternalInit choose the settings and start
 * the pacing interval. Rewarded requests go straight on, while interstitials are held back by VIP
 * status and by InterstitialTime, which AdEmpty also updates. Disabling or destroying the object
 * drops a lookup in progress.
 */
#include "services/Ads.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/routine/Routine.h"
#include "platform/template/ComponentRegistry.h"
#include "services/AdEmpty.h"
#include "services/Analytics.h"
#include "services/CountryLookup.h"
#include "services/ProfileView.h"

#include <algorithm>
#include <memory>

using namespace sq;

SQ_REGISTER_COMPONENT(Ads)

void Ads::Init()
{
    if (initialized || LookupInFlight()) return;
    // Set before the routine starts: one that ran to its end at once would clear the flag first
    // and then leave it stuck on true.
    m_lookupRunning = true;
    StartRoutine(LookupCountry());
}

Routine Ads::LookupCountry()
{
    // Shared by the callback, which writes it, and the routine, which reads it after the wait. It
    // stays empty if no request is made, and an empty country never counts as a test country.
    auto code = std::make_shared<std::string>();
    HttpClient* http = Application::Http();
    if (http && !CountryLookup::ServiceAddress().empty())
    {
        PendingRequest answered;
        m_lookupRequest = CountryLookup::Start(*http, CountryLookup::ServiceAddress(),
                                               [code, answered](const std::string& c) mutable
                                               {
                                                   *code = c;
                                                   answered.Complete();
                                               });
        // An id of 0 means no request, so the routine goes on instead of waiting for an answer.
        if (m_lookupRequest != 0) co_await answered;
        m_lookupRequest = 0;
    }
    std::string lower = *code;
    // Changes only A-Z, whatever the locale, so that "PK" matches "pk" in the test list.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    UserCountryCode = lower;
    InternalInit();
    m_lookupRunning = false;
}

void Ads::InternalInit()
{
    const AdsSetting* asset = world().resources().LoadAsset<AdsSetting>(AdsSetting::RESOURCE_PATH);
    if (asset)
        adsSetting = *asset;
    else
        adsSetting.reset();
    const std::string& country = UserCountryCode;
    bool testCountry = !country.empty() && std::find(TEST_AD_COUNTRY_LIST.begin(), TEST_AD_COUNTRY_LIST.end(),
                                                     country) != TEST_AD_COUNTRY_LIST.end();
    if (!asset || testCountry)
    {
        if (Analytics* analytics = Analytics::Instance()) analytics->LogEvent("use_test_ads_" + country);
        adsSetting = AdsSetting{};
    }
    // The first interstitial waits a full interval too: initialised at 10 s with an interval of
    // 35, none passes ShowInterstitial before 45 s.
    InterstitialTime = float(world().time.unscaledTime);
    initialized = true;
}

void Ads::ShowRewardedAd(std::function<void(bool)> callback, const std::string& placementName)
{
    AdEmpty::Btn_Reward(
        [callback = std::move(callback)]
        {
            // A failure answer does not run this action, so the callback is never given false.
            if (callback) callback(true);
        });
}

void Ads::ShowInterstitial(const std::string& placement)
{
    if (ProfileView::VIP())
    {
        Log::Error("vastrel VIP");
        return;
    }
    if (world().time.unscaledTime - InterstitialTime < InterstitialIntervalTime) return;
    if (AdEmpty* facade = AdEmpty::Instance.Get())
        facade->ADShowChaPing();
    else
        AdEmpty::ADShowChaPing_Static();
    InterstitialTime = float(world().time.unscaledTime);
}

// The lookup routine dies with the object's activity; a later Init starts afresh.
void Ads::DropLookup()
{
    // Cancel needs the id, so it comes before the reset. Clearing both members lets a later Init
    // pass its in-flight test.
    if (m_lookupRequest != 0)
        if (HttpClient* http = Application::Http()) http->Cancel(m_lookupRequest);
    m_lookupRequest = 0;
    m_lookupRunning = false;
}

void Ads::OnDisable()
{
    DropLookup();
}

void Ads::OnDestroy()
{
    DropLookup();
    Singleton<Ads>::OnDestroy();
}
