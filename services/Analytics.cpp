#include "services/Analytics.h"

#include "platform/analytics/AnalyticsSink.h"
#include "platform/core/Log.h"
#include "platform/routine/Routine.h"
#include "platform/template/ComponentRegistry.h"
#include "services/ProfileView.h"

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
    LogEvent(std::string(Name(adAction)) + "_" + Name(adType));
}

// No remote key is mapped to the interstitial interval yet, so the interval keeps its value.
void Analytics::OnRemoteConfigsUpdatedEvent() {}

const char* Analytics::Name(GAAdAction action)
{
    switch (action)
    {
    case GAAdAction::Undefined:
        return "Undefined";
    case GAAdAction::Clicked:
        return "Clicked";
    case GAAdAction::Show:
        return "Show";
    case GAAdAction::FailedShow:
        return "FailedShow";
    case GAAdAction::RewardReceived:
        return "RewardReceived";
    case GAAdAction::Request:
        return "Request";
    case GAAdAction::Loaded:
        return "Loaded";
    }
    return "Undefined";
}

const char* Analytics::Name(GAAdType type)
{
    switch (type)
    {
    case GAAdType::Undefined:
        return "Undefined";
    case GAAdType::Video:
        return "Video";
    case GAAdType::RewardedVideo:
        return "RewardedVideo";
    case GAAdType::Playable:
        return "Playable";
    case GAAdType::Interstitial:
        return "Interstitial";
    case GAAdType::OfferWall:
        return "OfferWall";
    case GAAdType::Banner:
        return "Banner";
    }
    return "Undefined";
}
