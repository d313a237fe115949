/*
 * Reports game events by name to AnalyticsSink. Level events take their name from the profile's
 * current level and advert events from two enum names, and both go out through LogEvent. Init and
 * RequestConversion only start a routine that waits one frame, so reporting does not depend on
 * either.
 */
#include "services/Analytics.h"

#include "platform/analytics/AnalyticsSink.h"
#include "platform/core/EnumNames.h"
#include "platform/core/Log.h"
#include "platform/routine/Routine.h"
#include "platform/template/ComponentRegistry.h"
#include "services/ProfileView.h"

#include <iterator>

using namespace sq;

SQ_REGISTER_COMPONENT(Analytics)

void Analytics::Start()
{
    Log::Info("SubscribeIronSourceImpressions");
}

Routine Analytics::WaitOneFrame()
{
    co_await WaitFrame{};
}

void Analytics::Init()
{
    StartRoutine(WaitOneFrame());
}

void Analytics::RequestConversion()
{
    StartRoutine(WaitOneFrame());
}

void Analytics::LogEvent(const std::string& name)
{
    AnalyticsSink::Report(name);
}

void Analytics::LogEvent(const std::string& name, const std::string& param, const std::string& value)
{
    AnalyticsSink::Report(name, {{param, value}});
}

std::string Analytics::LevelEvent(const char* suffix) const
{
    // The level is read at the moment of the call, so an event has to be sent before the profile
    // moves on: a win at level 7 is "level_7_win".
    return "level_" + std::to_string(ProfileView::Level()) + "_" + suffix;
}

void Analytics::LevelStart()
{
    LogEvent(LevelEvent("start"));
}
void Analytics::LevelComplete()
{
    LogEvent(LevelEvent("win"));
}
void Analytics::LevelFail()
{
    LogEvent(LevelEvent("lose"));
}
void Analytics::LevelRevive()
{
    LogEvent(LevelEvent("revive"));
}
void Analytics::LevelTimeout()
{
    LogEvent(LevelEvent("timeout"));
}

void Analytics::AdEvent(GAAdAction adAction, GAAdType adType, const std::string&, const std::string&)
{
    // Show with RewardedVideo is reported as "Show_RewardedVideo", so renaming a table entry below
    // renames the event.
    LogEvent(std::string(Name(adAction)) + "_" + Name(adType));
}

// No remote key is mapped to the interstitial interval yet, so the interval keeps its value.
void Analytics::OnRemoteConfigsUpdatedEvent() {}

namespace
{
// Looked up by enum value, so the order must follow GAAdAction.
constexpr const char* AD_ACTION_NAMES[] = {"Undefined",      "Clicked", "Show",  "FailedShow",
                                           "RewardReceived", "Request", "Loaded"};
// Stops the build when table and enum differ in length. It measures up to Loaded, so a new last
// enumerator has to take Loaded's place here.
static_assert(std::size(AD_ACTION_NAMES) == static_cast<size_t>(GAAdAction::Loaded) + 1);
constexpr const char* AD_TYPE_NAMES[] = {"Undefined",    "Video",     "RewardedVideo", "Playable",
                                         "Interstitial", "OfferWall", "Banner"};
// The same guard for GAAdType, measured up to Banner; it checks the count, not the order.
static_assert(std::size(AD_TYPE_NAMES) == static_cast<size_t>(GAAdType::Banner) + 1);
} // namespace

const char* Analytics::Name(GAAdAction action)
{
    return sq::EnumName(AD_ACTION_NAMES, action, "Undefined");
}

const char* Analytics::Name(GAAdType type)
{
    return sq::EnumName(AD_TYPE_NAMES, type, "Undefined");
}
