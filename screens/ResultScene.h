#pragma once
// The result screen opened when a run ends: the run's gems and the balance, the skin progress bar
// one sixth further, and the ways on: collect, five times the gems for a rewarded advert, replay,
// or skip the level for a rewarded advert. Leaving opens the reward skin screen when the bar is
// full, the chest room with three keys, or the next run.

#include "core/GameEvent.h"
#include "platform/scene/Component.h"

#include <any>

namespace sq
{
class UIText;
class UIButton;
class UIPicture;
} // namespace sq

class CollectAnimation;

class ResultScene : public sq::ComponentT<ResultScene>
{
public:
    static constexpr const char* TYPE = "ResultScene";
    static constexpr int X_GEM = 5;
    static constexpr float COLLECT_DELAY_SECONDS = 2.0f;
    static constexpr float COLLECT_SCALE = 1.5f;
    static constexpr float PROGRESS_SECONDS = 1.5f;
    static constexpr float COLLECT_MOVE_SPEED = 10.0f;

    sq::Ref<sq::UIText> gemText;
    sq::Ref<sq::UIText> globalGemText;
    sq::Ref<sq::UIText> xGemText;
    sq::Ref<sq::SceneObject> winGroup;
    sq::Ref<sq::SceneObject> loseGroup;
    sq::Ref<sq::UIButton> gemButton;
    sq::Ref<sq::UIButton> xGemButton;
    sq::Ref<sq::UIButton> replayButton;
    sq::Ref<sq::UIButton> skipButton;
    sq::Ref<sq::UIText> percentText;
    sq::Ref<sq::SceneObject> gemFX;
    sq::Ref<CollectAnimation> collectAnimation;
    sq::Ref<sq::UIPicture> fillSkin;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnCloseClicked();
    void OnXGemClicked();
    void OnReplayClicked();
    void OnSkipLevelClicked();

    // "17%" for 1/6: the value in percent, halves to even.
    static std::string PercentText(float progress);
    // True from the first way out taken until the screen is gone.
    bool Leaving() const { return m_leaving; }

private:
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
    sq::Routine IECollect();
    // Asks for a rewarded advert; `onReward` runs only when it pays and the screen is still up.
    void OfferRewarded(void (ResultScene::*onReward)());
    void OnXGemRewarded();
    void OnSkipRewarded();
    // Every way out at once, so no second payment can start.
    void BeginLeaving();
    void Close();
    void ShowBalance();
    void ShowProgress();

    bool m_leaving = false;
};
