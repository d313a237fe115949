#pragma once
// The result screen opened when a run ends: shows the run's gems and the balance; collecting pays
// the gems into the profile and leaves for the next screen, replay pays and restarts at once.

#include "core/GameEvent.h"
#include "platform/scene/Component.h"

#include <any>

namespace sq
{
class UIText;
class UIButton;
class UIGroup;
} // namespace sq

class ResultScene : public sq::ComponentT<ResultScene>
{
public:
    static constexpr const char* TYPE = "ResultScene";

    sq::Ref<sq::UIText> gemText;
    sq::Ref<sq::UIText> globalGemText;
    sq::Ref<sq::SceneObject> winGroup;
    sq::Ref<sq::SceneObject> loseGroup;
    sq::Ref<sq::UIButton> gemButton;
    sq::Ref<sq::UIButton> replayButton;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnCloseClicked();
    void OnReplayClicked();

private:
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
    sq::Routine IECollect();
    void Close();
    void ShowBalance();
};
