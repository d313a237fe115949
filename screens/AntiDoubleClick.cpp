/*
 * Holds a tapped button in two ways: its graphic stops taking raycasts, and the button's guard
 * check gives a reason while time is left. OnClick sets the deadline, and Update clears it and
 * gives the graphic back.
 */
#include "screens/AntiDoubleClick.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphic.h"

using namespace sq;

SQ_REGISTER_COMPONENT(AntiDoubleClick)

void AntiDoubleClick::Fields(FieldVisitor& v)
{
    v.Field("antiTime", antiTime);
}

void AntiDoubleClick::Awake()
{
    m_graphic = Object()->GetComponent<UIGraphic>();
    UIButton* button = Object()->GetComponent<UIButton>();
    if (!button)
    {
        Log::Warning("AntiDoubleClick on '" + Object()->Path() + "' has no button to guard");
        return;
    }
    Ref<AntiDoubleClick> self(this);
    button->onClick.AddListener(
        [self]
        {
            if (self) self->OnClick();
        });
    button->guard.check = [self]() -> const char*
    { return self && self->IsActiveAndEnabled() && self->Holding() ? "held off just after a tap" : nullptr; };
}

float AntiDoubleClick::TimeLeft() const
{
    // A tap at 5.0 with antiTime 1.0 leaves 0.6 at 5.4. Past the deadline the result is negative
    // until Update clears it.
    return m_until < 0.0 ? 0.0f : static_cast<float>(m_until - world().time.unscaledTime);
}

bool AntiDoubleClick::Holding() const
{
    return TimeLeft() > 0.0f;
}

void AntiDoubleClick::OnClick()
{
    m_until = world().time.unscaledTime + antiTime;
    if (m_graphic) m_graphic->raycastTarget = false;
}

void AntiDoubleClick::Update()
{
    // Without a hold to end, raycastTarget is left as others set it.
    if (m_until < 0.0 || Holding()) return;
    m_until = -1.0;
    if (m_graphic) m_graphic->raycastTarget = true;
}

void AntiDoubleClick::OnEnable()
{
    // Shown again after the hold ran out while hidden.
    Update();
}
