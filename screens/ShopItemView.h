#pragma once
// One skin in the shop's paged list: its preview picture and the owned, locked and selected marks.
// Tapping an owned skin wears it; a locked one only changes through the shop's random unlock.

#include "platform/scene/Component.h"

#include <functional>
#include <string>

namespace sq
{
class UIPicture;
class UIButton;
} // namespace sq

class ShopItemView : public sq::ComponentT<ShopItemView>
{
public:
    static constexpr const char* TYPE = "ShopItemView";

    sq::Ref<sq::SceneObject> ownedObject;
    sq::Ref<sq::SceneObject> lockedObject;
    sq::Ref<sq::SceneObject> selectedObject;
    sq::Ref<sq::UIPicture> icon;
    std::function<void(const std::string&)> OnSelect; // set by the shop

    void Fields(sq::FieldVisitor& v) override;
    // Called once: the item's own control taps it.
    void Awake() override;

    const std::string& Id() const { return m_id; }
    void Init(const std::string& id);
    void Refresh();
    bool IsSelected();
    void OnClick();
    void Unlock();

private:
    std::string m_id;
};
