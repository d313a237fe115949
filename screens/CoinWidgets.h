#pragma once
// Gem counters for any screen. GlobalCoin follows the balance and shows a previewed balance
// (OnPreviewCoin) until the next change; ProfileUI follows the balance and, when shown, asks every
// widget to refresh.

#include "core/GameEvent.h"
#include "platform/scene/Component.h"

#include <any>

namespace sq
{
class UIText;
} // namespace sq

class GlobalCoin : public sq::ComponentT<GlobalCoin>
{
public:
    static constexpr const char* TYPE = "GlobalCoin";
    sq::Ref<sq::UIText> coinText;

    void Fields(sq::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
    void OnPreviewCoin(GameEvent, sq::Component*, const std::any& value);
};

class ProfileUI : public sq::ComponentT<ProfileUI>
{
public:
    static constexpr const char* TYPE = "ProfileUI";
    sq::Ref<sq::UIText> coinText;

    void Fields(sq::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    // Posts OnCoinChange then OnLevelChange so every listening widget refreshes.
    void OnShow();

private:
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
};

// The text form of a previewed balance: integers and numbers as digits, text as it is.
std::string PreviewText(const std::any& value);
