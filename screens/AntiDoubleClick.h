#pragma once
// A tap guard for a button: after each tap the control takes no taps, from the pointer or from
// code, for antiTime seconds of real time, so an impatient double tap does one thing.

#include "platform/scene/Component.h"

namespace sq
{
class UIGraphic;
} // namespace sq

class AntiDoubleClick : public sq::ComponentT<AntiDoubleClick>
{
public:
    static constexpr const char* TYPE = "AntiDoubleClick";

    float antiTime = 1.0f;

    AntiDoubleClick() { UseUpdate(); }
    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnEnable() override;
    // Measured against real time, so a control hidden by its own tap is not held for good.
    bool Holding() const;
    float TimeLeft() const;

private:
    void OnClick();
    sq::Ref<sq::UIGraphic> m_graphic;
    double m_until = -1.0;
};
