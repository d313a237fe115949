#pragma once
// The one-time rating prompt on the Home screen: shown when the component starts at level 8 until
// the player has answered it. Stars fill up to the one clicked; rating sends four and five stars
// to the game's store page and thanks the others with a toast; either way it never comes back.

#include "platform/scene/Component.h"

namespace sq
{
class UIButton;
}

class Rate : public sq::ComponentT<Rate>
{
public:
    static constexpr const char* TYPE = "Rate";
    static constexpr const char* RATE_SHOWED_KEY = "RATE_SHOWED_KEY";
    static constexpr int PROMPT_LEVEL = 8;
    static constexpr const char* THANKS = "Thank for rating!";

    sq::Ref<sq::SceneObject>
        starGroup; // the star buttons as children, in order; child 0 of each its filled look
    sq::Ref<sq::SceneObject> content; // the prompt panel
    sq::Ref<sq::UIButton> rateButton;
    int result = 0; // the last star clicked, from 0

    void Fields(sq::FieldVisitor& v) override;
    // Called once: binds each star's button and the rate button.
    void Awake() override;
    // Called on the first frame: shows the panel at the prompt level if not yet answered.
    void Start() override;

    void OnStarClick(int index);
    void OnRateClick();
    // Answered before: the stored flag reads 1 (absent reads -1).
    static bool Answered();
};
