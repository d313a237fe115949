/*
 * Shows one chest and the prize in it. SetData stores the prize and lays out the closed chest;
 * Open reads the stored prize back to choose which group appears, so SetData has to come first.
 * Parts are found by child position, and a missing one is passed over.
 */
#include "screens/ChestItemView.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIText.h"
#include "screens/ScreenFx.h"

using namespace sq;

SQ_REGISTER_COMPONENT(ChestItemView)

namespace
{
constexpr int SPECIAL = 0, CHEST = 1, GEM_GROUP = 2, ITEM_GROUP = 3, SPARKLE = 4;
} // namespace

SceneObject* ChestItemView::Part(int index) const
{
    // With four children, index 4 gives null, which is how a chest goes without its sparkle.
    return index < transform().ChildCount() ? transform().GetChild(index)->Owner() : nullptr;
}

void ChestItemView::SetData(const ChestItemData& d, bool isSpecial)
{
    data = d;
    if (SceneObject* s = Part(SPECIAL)) s->SetActive(isSpecial);
    if (SceneObject* c = Part(CHEST)) c->SetActive(true);
    SceneObject* gemGroup = Part(GEM_GROUP);
    SceneObject* itemGroup = Part(ITEM_GROUP);
    // Both groups stay hidden until Open, or the prize would show beside the closed chest.
    if (gemGroup) gemGroup->SetActive(false);
    if (itemGroup) itemGroup->SetActive(false);
    if (SceneObject* preview = data.itemPreview.Get())
    {
        if (itemGroup && itemGroup->transform.ChildCount() > 0)
        {
            Transform& model = *itemGroup->transform.GetChild(0);
            preview->transform.SetParent(&model, false);
            // Clearing the local pose makes the model take its place and size from the slot.
            preview->transform.SetLocalPosition(VEC3_ZERO);
            preview->transform.SetLocalScale(VEC3_ONE);
            preview->transform.SetLocalRotation(QuatIdentity());
        }
    }
    else if (gemGroup && gemGroup->transform.ChildCount() > 0)
    {
        if (UIText* text = gemGroup->transform.GetChild(0)->Owner()->GetComponent<UIText>())
            text->text = std::to_string(data.gem);
    }
}

void ChestItemView::Open()
{
    // Stays true from here on; SetData does not clear it.
    m_opened = true;
    if (SceneObject* chest = Part(CHEST))
    {
        Transform* lid = chest->transform.Find("Lid");
        ScreenFx::FlyLid(lid ? lid->Owner() : nullptr, *chest);
    }
    // A model wins over gems: a prize with both shows only the model.
    const bool item = data.itemPreview.Get() != nullptr;
    if (SceneObject* g = Part(GEM_GROUP))
    {
        if (item)
            g->SetActive(false);
        else
            ScreenFx::PopIn(*g, ScreenFx::LID_SECONDS * 0.5f);
    }
    if (SceneObject* i = Part(ITEM_GROUP))
    {
        if (item)
            ScreenFx::PopIn(*i, ScreenFx::LID_SECONDS * 0.5f);
        else
            i->SetActive(false);
    }
    if (SceneObject* s = Part(SPARKLE)) ScreenFx::Sparkle(*s);
}
