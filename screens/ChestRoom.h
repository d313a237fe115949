#pragma once
// The chest room, reached after a run with three keys: each key opens a chest of the player's
// choice; every chest holds gems and one holds the room's best prize, shown at the top from the
// start (an unowned skin, or a large gem amount). With the keys gone a rewarded advert gives three
// more; after the third chest the player may leave.

#include "core/GameEvent.h"
#include "platform/scene/Component.h"
#include "screens/ChestItemView.h"

#include <any>
#include <string>
#include <vector>

namespace sq
{
class UIText;
class UIButton;
class UIPicture;
} // namespace sq

class ChestRoom : public sq::ComponentT<ChestRoom>
{
public:
    static constexpr const char* TYPE = "ChestRoom";
    static constexpr int KEYS_PER_VISIT = 3;
    static constexpr const char* NEED_MORE_KEY = "Need more key";

    sq::Ref<sq::SceneObject> chestWraper;
    sq::Ref<sq::SceneObject> bestPrizeWraper;
    sq::Ref<sq::SceneObject> gemsModel;
    sq::Ref<sq::UIText> bestPrizeText; // the amount of a gem best prize
    std::vector<sq::Ref<sq::UIPicture>> keys;
    sq::Ref<sq::UIButton> get3KeyButton;
    sq::Ref<sq::UIButton> closeButton;
    sq::Ref<sq::UIText> gemText;
    sq::Ref<sq::SceneObject> guideText;

    std::vector<sq::Ref<ChestItemView>> chests;
    int openCount = 0;
    int bestPrizeIndex = 7;
    std::string rewardSkin;
    ChestItemView::ChestItemData bestPrize;
    sq::Ref<sq::SceneObject> itemPreview;
    sq::Ref<sq::SceneObject> itemPreviewMini;

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;
    // Collects the chests and binds their taps.
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void OpenChest(ChestItemView* chest);
    void Get3Key();
    void Close();
    bool Leaving() const { return m_leaving; }

private:
    void OnCoinChange(GameEvent, sq::Component*, const std::any&);
    void RefreshButtons();
    void RecolourKeys();

    bool m_leaving = false;
};
