/*
 * Keeps one advert component alive across scenes and passes advert requests on to
 * AdvertisingSystem. A rewarded request sets a deadline; the host's answer comes in through
 * OnHostMessage, or Update supplies a failure once the deadline passes, and both end in
 * ReceiveRewardFromAndroid, which clears the deadline and restores game time. The dialog's yes
 * button enters the same path, and its no button requests an interstitial. Awake must have set
 * Instance before Btn_Reward can request anything.
 */
#include "services/AdEmpty.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "services/Ads.h"
#include "services/AdvertisingSystem.h"

#include <algorithm>
#include <fmt/format.h>

using namespace sq;

SQ_REGISTER_COMPONENT(AdEmpty)

namespace
{
// Every interstitial counts towards the policy's pacing, whoever asked for it.
void NoteInterstitial()
{
    // Existing does not create the policy, so noting an advert has no such side effect; without a
    // policy or a current world nothing is recorded.
    World* world = World::Current();
    if (Ads* ads = Ads::Existing(); ads && world) ads->InterstitialTime = float(world->time.unscaledTime);
}
} // namespace

void AdEmpty::Fields(FieldVisitor& v)
{
    v.Field("delayShowTime", delayShowTime);
    v.Field("loopShowTime", loopShowTime);
    v.Field("timer", timer);
    v.Field("rewardDialog", rewardDialog);
    v.Field("rewardAnswerTimeout", rewardAnswerTimeout);
}

void AdEmpty::Awake()
{
    Log::Info("awake()...");
    // A later copy destroys its whole object and leaves the first one as Instance.
    if (Instance.Get() && Instance.Get() != this)
    {
        Log::Info("销毁自身");
        world().Destroy(Object());
        return;
    }
    Log::Info("赋值自身instance");
    Instance = this;
    world().DontDestroyOnLoad(Object());
}

void AdEmpty::Start()
{
    // Release builds keep the log quiet from here on; a developer option keeps it on.
    if (Instance.Get() == this) Log::SetEnabled(false);
}

void AdEmpty::Update()
{
    // AwaitingAnswer must be tested first: the idle deadline of -1 lies before any current time
    // and would count as expired every frame. With the default 60, a request made at 100 s fails
    // at the first update from 160 s on.
    if (!AwaitingAnswer() || world().time.unscaledTime < m_answerDue) return;
    Log::Warning(fmt::format("Rewarded advert: no answer from the host within {} s; counted as failed",
                             rewardAnswerTimeout));
    // The timeout takes the same path as a real answer. NO_ANSWER differs from "Reward", so the
    // action does not run, yet game time resumes.
    ReceiveRewardFromAndroid(NO_ANSWER);
}

void AdEmpty::OnDestroy()
{
    // The end of a duplicate must not clear the reference to the surviving instance.
    if (Instance.Get() == this) Instance = nullptr;
}

void AdEmpty::OnHostMessage(const std::string& method, const std::string& arg)
{
    if (method == ANSWER_METHOD) ReceiveRewardFromAndroid(arg);
}

void AdEmpty::ADShowKaiPing()
{
    AdvertisingSystem::ADShowKaiPing();
}
void AdEmpty::ADShowBanner()
{
    AdvertisingSystem::ADShowBanner();
}
void AdEmpty::ADShowReward(const std::string& award)
{
    // Real time: game time may be stopped while the advert shows.
    m_answerDue = world().time.unscaledTime + std::max(0.0f, rewardAnswerTimeout);
    // The deadline is set before this call, so an answer arriving during the call clears it
    // instead of being overwritten by it. A negative timeout counts as 0 and expires at the next
    // Update.
    AdvertisingSystem::ADShowReward(award);
}
void AdEmpty::ADShowNative()
{
    AdvertisingSystem::ADShowNative();
}
void AdEmpty::ADShowNative_IntervalTime()
{
    AdvertisingSystem::ADShowNative_IntervalTime();
}
void AdEmpty::ADShowNative_IntervalNumber()
{
    AdvertisingSystem::ADShowNative_IntervalNumber();
}
void AdEmpty::ADShowChaPing()
{
    // Goes through the static version, which also notes the time for the pacing.
    ADShowChaPing_Static();
}
void AdEmpty::ADShowQuit()
{
    AdvertisingSystem::ADShowQuit();
}
void AdEmpty::ADShowMoreExciting()
{
    AdvertisingSystem::ADShowMoreExciting();
}
void AdEmpty::ADShowMobileType()
{
    AdvertisingSystem::ADShowMobileType();
}
void AdEmpty::YinSiZhengCe()
{
    AdvertisingSystem::YinSiZhengCe();
}

void AdEmpty::ADShowKaiPing_Static()
{
    AdvertisingSystem::ADShowKaiPing();
}
void AdEmpty::ADShowBanner_Static()
{
    AdvertisingSystem::ADShowBanner();
}
void AdEmpty::ADShowNative_Static()
{
    AdvertisingSystem::ADShowNative();
}
void AdEmpty::ADShowNative_IntervalTime_Static()
{
    AdvertisingSystem::ADShowNative_IntervalTime();
}
void AdEmpty::ADShowNative_IntervalNumber_Static()
{
    AdvertisingSystem::ADShowNative_IntervalNumber();
}
void AdEmpty::ADShowChaPing_Static()
{
    AdvertisingSystem::ADShowChaPing();
    NoteInterstitial();
}
void AdEmpty::ADShowQuit_Static()
{
    AdvertisingSystem::ADShowQuit();
}
void AdEmpty::ADShowMoreExciting_Static()
{
    AdvertisingSystem::ADShowMoreExciting();
}
void AdEmpty::ADShowMobileType_Static()
{
    AdvertisingSystem::ADShowMobileType();
}
void AdEmpty::YinSiZhengCe_Static()
{
    AdvertisingSystem::YinSiZhengCe();
}

void AdEmpty::Btn_Reward(std::function<void()> action)
{
    AdEmpty* facade = Instance.Get();
    if (!facade)
    {
        Log::Warning("No advert facade: rewarded advert not requested");
        return;
    }
    // Stored before the request, so an answer that comes during the call finds it. There is one
    // slot: a further request replaces an action still waiting.
    facade->onReward = std::move(action);
    facade->ADShowReward("Reward");
}

void AdEmpty::ReceiveRewardFromAndroid(const std::string& rewardIndex)
{
    // Cleared before the action runs, so a deadline set by a new request inside that action
    // survives.
    m_answerDue = -1.0;
    if (rewardIndex == "Reward" && onReward)
    {
        // Cleared before it runs, so an action that requests the next advert keeps that one's action.
        std::function<void()> action = std::move(onReward);
        onReward = nullptr;
        action();
    }
    // Reached for every answer, so a failed advert resumes the game too.
    world().time.timeScale = 1.0f;
}

SceneObject* AdEmpty::RewardDialog()
{
    // The listeners are attached only when the dialog is looked up, and the result is kept, so
    // repeated calls do not stack handlers on the buttons. A dialog already set through the field
    // skips the lookup and the hookup.
    if (!rewardDialog)
    {
        AdEmpty* facade = Instance.Get();
        if (!facade) return nullptr;
        Transform* found = facade->transform().Find(REWARD_DIALOG_PATH);
        if (!found) return nullptr;
        rewardDialog = found->Owner();
        // The listeners hold this reference and test it at each click, so a click that finds no
        // facade does nothing.
        Ref<AdEmpty> target = facade;
        auto attach = [&](const char* name, void (AdEmpty::*handler)())
        {
            Transform* child = found->Find(name);
            UIButton* button = child ? child->Owner()->GetComponent<UIButton>() : nullptr;
            if (!button)
            {
                Log::Warning(found->Owner()->Path() + ": no button " + name);
                return;
            }
            button->onClick.AddListener(
                [target, handler]
                {
                    if (AdEmpty* f = target.Get()) (f->*handler)();
                });
        };
        attach("Button_No", &AdEmpty::Btn_No);
        attach("Button_Yes", &AdEmpty::Btn_Yes);
    }
    return rewardDialog.Get();
}

void AdEmpty::Btn_No()
{
    if (SceneObject* dialog = RewardDialog()) dialog->SetActive(false);
    ADShowChaPing();
}

void AdEmpty::Btn_Yes()
{
    // The answer deadline runs on unscaled time, so it still expires while the game stands at
    // scale 0.
    world().time.timeScale = 0.0f;
    if (SceneObject* dialog = RewardDialog()) dialog->SetActive(false);
    if (AdEmpty* facade = Instance.Get()) facade->ADShowReward("BuyMoney");
}

void AdEmpty::LoopShowRewardDialog()
{
    Scene* active = world().ActiveScene();
    if (active && active->Name() == FIRST_BUILD_SCENE) return;
    // Adds a fixed step per call rather than measured time; calls in the first scene add nothing.
    // With the defaults, 35 and 300, eight calls give 280 and the ninth gives 315, which first
    // requests the native advert.
    timeCount += loopShowTime;
    if (timeCount >= float(timer)) ADShowNative();
    if (SceneObject* dialog = RewardDialog()) dialog->SetActive(true);
}
