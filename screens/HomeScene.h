#pragma once
// The Home screen over a freshly set-up run: the level about to be played and the gem balance.
// The run is started by the layout's start control (TapToStart).

#include "core/GameEvent.h"
#include "platform/scene/Component.h"

#include <any>

namespace sq
{
class UIText;
} // namespace sq

class HomeScene : public sq::ComponentT<HomeScene>
{
public:
    static constexpr const char* TYPE = "HomeScene";

    sq::Ref<sq::UIText> levelText;
    sq::Ref<sq::UIText> globalGemText;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
    void ShowBalance();
};
