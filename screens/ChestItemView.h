#pragma once
// One chest of the chest room. Children by position: 0 the best-prize highlight, 1 the closed
// chest (its child "Lid" flies off when it opens), 2 the gem group (child 0 holds the amount's
// text), 3 the item group (child 0 is where an item's model goes), 4 an optional sparkle.

#include "platform/scene/Component.h"

#include <string>

class ChestItemView : public sq::ComponentT<ChestItemView>
{
public:
    static constexpr const char* TYPE = "ChestItemView";

    struct ChestItemData
    {
        int gem = 0;
        std::string itemId;
        sq::Ref<sq::SceneObject> itemPreview;
        ChestItemData() = default;
        ChestItemData(int gem, std::string itemId, sq::SceneObject* itemPreview)
            : gem(gem), itemId(std::move(itemId)), itemPreview(itemPreview)
        {
        }
    };

    ChestItemData data;

    void SetData(const ChestItemData& data, bool isSpecial);
    // Opens the chest: the lid flies off and the prize pops out.
    void Open();
    bool Opened() const { return m_opened; }

    sq::SceneObject* Part(int index) const;

private:
    bool m_opened = false;
};
