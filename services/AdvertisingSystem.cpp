/*
 * Sends advert requests to the host's current activity as method calls by name. The public
 * operations differ only in the log line, method name and argument they give CallHost, which finds
 * the bridge and the activity, makes the call and releases the activity.
 */
#include "services/AdvertisingSystem.h"

#include "platform/core/Log.h"
#include "platform/host/HostBridge.h"

using namespace sq;

void AdvertisingSystem::CallHost(const char* logLine, const char* method, const std::string* arg)
{
    // Logged before the host is looked up, so a request leaves its line even without a host; award
    // "Reward" gives "ADShowReward:Reward".
    if (logLine) Log::Info(arg ? logLine + *arg : std::string(logLine));
    HostBridge* host = HostBridge::Current();
    if (!host) return;
    HostObject activity = host->CurrentActivity();
    if (!activity) return;
    HostArgs args;
    if (arg) args.emplace_back(*arg);
    host->Call(activity, method, args);
    // The activity obtained above is given back once the call is done; the early returns hold
    // none.
    host->Release(activity);
}

void AdvertisingSystem::ADShowKaiPing()
{
    CallHost("ADShowKaiPing", "ADShowKaiPing");
}
void AdvertisingSystem::ADShowBanner()
{
    CallHost("ADShowBanner", "ADShowBanner");
}
void AdvertisingSystem::ADShowReward(const std::string& award)
{
    CallHost("ADShowReward:", "ADShowReward", &award);
}
void AdvertisingSystem::ADShowNative()
{
    CallHost("ADShowNative", "ADShowNative");
}
void AdvertisingSystem::ADShowNative_IntervalTime()
{
    CallHost("ADShowNative_IntervalTime", "ADShowNative_IntervalTime");
}
void AdvertisingSystem::ADShowNative_IntervalNumber()
{
    CallHost("ADShowNative_IntervalNumber", "ADShowNative_IntervalNumber");
}
void AdvertisingSystem::ADShowChaPing()
{
    CallHost("ADShowChaPing", "ADShowChaPing");
}
void AdvertisingSystem::ADShowQuit()
{
    CallHost(nullptr, "ADShowQuit");
}
void AdvertisingSystem::ADShowMoreExciting()
{
    // The log line and the host's method name differ here; the second is the one that gets called.
    CallHost("ADShowMoreExciting", "MoreExciting");
}
void AdvertisingSystem::ADShowMobileType()
{
    CallHost("ADShowMobileType", "ADShowMobileType");
}
void AdvertisingSystem::YinSiZhengCe()
{
    CallHost("YinSiZhengCe", "YinSiZhengCe");
}
