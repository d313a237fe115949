/*
 * Asks for a star rating once and remembers in the settings store that it was answered. Awake
 * wires the buttons, Start decides whether the panel shows, star clicks set the result, and the
 * rate button stores the flag and acts on that result. The star's child position is the index
 * shared by binding, drawing and result.
 */
#include "screens/Rate.h"

#include "platform/app/Application.h"
#include "platform/scene/SceneObject.h"
#include "platform/store/SettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIButton.h"
#include "profile/Profile.h"
#include "screens/StoreLink.h"
#include "services/Utils.h"

using namespace sq;

SQ_REGISTER_COMPONENT(Rate)

void Rate::Fields(FieldVisitor& v)
{
    v.Field("starGroup", starGroup);
    v.Field("content", content);
    v.Field("rateButton", rateButton);
}

void Rate::Awake()
{
    if (SceneObject* stars = starGroup.Get())
    {
        const auto& children = stars->transform.Children();
        // The index counts all children, with or without a button, so it matches the positions
        // OnStarClick walks through.
        for (size_t i = 0; i < children.size(); ++i)
            if (auto* button = children[i]->Owner()->GetComponent<UIButton>())
                button->onClick.AddListener([this, index = static_cast<int>(i)] { OnStarClick(index); });
    }
    if (UIButton* rate = rateButton.Get()) rate->onClick.AddListener([this] { OnRateClick(); });
}

bool Rate::Answered()
{
    SettingsStore* store = Application::Store();
    return store && store->GetInt(RATE_SHOWED_KEY, -1) > 0;
}

void Rate::Start()
{
    Profile* profile = Profile::Instance();
    bool show = profile && profile->Level() == PROMPT_LEVEL && !Answered();
    if (SceneObject* panel = content.Get()) panel->SetActive(show);
}

void Rate::OnStarClick(int index)
{
    result = index;
    SceneObject* stars = starGroup.Get();
    if (!stars) return;
    const auto& children = stars->transform.Children();
    for (size_t i = 0; i < children.size(); ++i)
    {
        // Clicking index 2 lights stars 0 to 2 and turns 3 and 4 off, so a lower choice takes
        // stars back.
        const auto& looks = children[i]->Children();
        if (!looks.empty()) looks[0]->Owner()->SetActive(static_cast<int>(i) <= index);
    }
}

void Rate::OnRateClick()
{
    Object()->SetActive(false);
    if (SettingsStore* store = Application::Store(); !store || !store->SetInt(RATE_SHOWED_KEY, 1))
        Log::Warning("Rating prompt: the answer could not be stored; the prompt may come back");
    // The result counts from 0, so 3 and 4 are the fourth and fifth star. With no star clicked it
    // is still 0 and gets the toast.
    if (result < 3)
        vastrel::Utils::Toast(THANKS);
    else
        StoreLink::OpenStorePage();
}
