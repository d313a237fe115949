#pragma once
// Game analytics: named events, with at most one string parameter, reported to the platform's
// analytics sink. Fire and forget: nothing comes back to the game.

#include "core/Singleton.h"

#include <string>

enum class GAAdAction
{
    Undefined = 0,
    Clicked = 1,
    Show = 2,
    FailedShow = 3,
    RewardReceived = 4,
    Request = 5,
    Loaded = 6
};

enum class GAAdType
{
    Undefined = 0,
    Video = 1,
    RewardedVideo = 2,
    Playable = 3,
    Interstitial = 4,
    OfferWall = 5,
    Banner = 6
};

class Analytics : public Singleton<Analytics>
{
public:
    static constexpr const char* TYPE = "Analytics";

    void Start() override;

    // Called when the persistent game manager is created and with every gameplay scene.
    void Init();
    void RequestConversion();
    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::string& param, const std::string& value);

    void LevelStart();
    void LevelComplete();
    void LevelFail();
    void LevelRevive();
    void LevelTimeout();
    // The SDK name and placement are not part of the event.
    void AdEvent(GAAdAction adAction, GAAdType adType, const std::string& adSdkName,
                 const std::string& adPlacement);
    // Handler for remote settings; no remote-settings service is connected.
    void OnRemoteConfigsUpdatedEvent();

    static const char* Name(GAAdAction action);
    static const char* Name(GAAdType type);

private:
    sq::Routine WaitOneFrame();
    std::string LevelEvent(const char* suffix) const;
};
