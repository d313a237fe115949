/*
 * Folds the groups on an object and its ancestors into one state. Apply handles a single object
 * and StateOf chains it up to the root.
 */
#include "platform/ui/UIGroup.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"

#include <vector>

namespace sq
{
SQ_REGISTER_COMPONENT(UIGroup)

void UIGroup::Fields(FieldVisitor& v)
{
    v.Field("alpha", alpha);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
}

UIGroupState UIGroup::Apply(const SceneObject& object, UIGroupState state)
{
    // Reused: the UI walks every object each frame and most have no group.
    static thread_local std::vector<UIGroup*> groups;
    groups.clear();
    object.GetComponents(groups);
    for (const UIGroup* g : groups)
        if (g->Enabled())
        {
            // Clamped first, so an alpha of 1.5 counts as 1 and cannot brighten what other groups
            // dim; two groups at 0.5 give 0.25.
            state.alpha *= Clamp01(g->alpha);
            state.interactable = state.interactable && g->interactable;
            state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
        }
    return state;
}

UIGroupState UIGroup::StateOf(const SceneObject& object)
{
    UIGroupState state;
    // Walking upwards is fine because the order of multiplying and and-ing does not matter.
    for (const Transform* t = &object.transform; t; t = t->Parent())
        state = Apply(*t->Owner(), state);
    return state;
}
} // namespace sq
