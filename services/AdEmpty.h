#pragma once
// The advert facade: a scene object that survives scene changes, one live instance. It forwards
// advert requests to the host bridge, keeps the reward action of the rewarded advert in flight,
// takes the host's answer ("ReceiveRewardFromAndroid") and owns a small dialog that offers the
// player an advert. The only place that changes the game's time scale.

#include "platform/scene/Component.h"
#include "platform/scene/PerWorld.h"
#include "platform/scene/Ref.h"

#include <functional>
#include <string>

namespace sq
{
class SceneObject;
}

class AdEmpty : public sq::ComponentT<AdEmpty>
{
public:
    static constexpr const char* TYPE = "AdEmpty";
    static constexpr const char* REWARD_DIALOG_PATH = "CustomCanvas/Panel/RewardDialog";
    static constexpr const char* ANSWER_METHOD = "ReceiveRewardFromAndroid";
    // The scene with build index 0, where the dialog loop stays quiet.
    static constexpr const char* FIRST_BUILD_SCENE = "Main";

    static inline const sq::PerWorld<sq::Ref<AdEmpty>> Instance;
    // What a rewarded advert that the host never answers counts as, once its time is up.
    static constexpr const char* NO_ANSWER = "fail: no answer from the host";

    AdEmpty() { UseUpdate(); }

    std::function<void()> onReward;
    float delayShowTime = 120.0f;
    float loopShowTime = 35.0f;
    float timeCount = 0.0f;
    int timer = 300;
    sq::Ref<sq::SceneObject> rewardDialog;
    // Real seconds a rewarded advert may go unanswered; then it counts as failed and game time
    // resumes. Long enough for a 30 s advert and its end card.
    float rewardAnswerTimeout = 60.0f;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnHostMessage(const std::string& method, const std::string& arg) override;

    // ---- the host's advert methods, through the bridge
    void ADShowKaiPing();
    void ADShowBanner();
    void ADShowReward(const std::string& award);
    void ADShowNative();
    void ADShowNative_IntervalTime();
    void ADShowNative_IntervalNumber();
    void ADShowChaPing();
    void ADShowQuit();
    void ADShowMoreExciting();
    void ADShowMobileType();
    void YinSiZhengCe();
    static void ADShowKaiPing_Static();
    static void ADShowBanner_Static();
    static void ADShowNative_Static();
    static void ADShowNative_IntervalTime_Static();
    static void ADShowNative_IntervalNumber_Static();
    static void ADShowChaPing_Static();
    static void ADShowQuit_Static();
    static void ADShowMoreExciting_Static();
    static void ADShowMobileType_Static();
    static void YinSiZhengCe_Static();

    // Requests a rewarded advert; `action` runs once if the host answers that it was watched.
    // Without a live facade nothing is requested.
    static void Btn_Reward(std::function<void()> action);
    // The host's answer to a rewarded advert.
    void ReceiveRewardFromAndroid(const std::string& rewardIndex);

    // ---- the reward dialog
    sq::SceneObject* RewardDialog();
    void Btn_Yes();
    void Btn_No();
    void LoopShowRewardDialog();

    bool AwaitingAnswer() const { return m_answerDue >= 0.0; }

private:
    double m_answerDue = -1.0; // unscaled time by which the host must have answered; -1: nothing asked
};
