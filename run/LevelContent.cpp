/*
 * Decides which components may stand in a level's tree and whether a tree is level content at all.
 * Both tree questions run through one search that takes a condition and stops at the first
 * component meeting it: the refusal looks for one that the list of permitted kinds rejects, the
 * other for a level, section or element. Nothing is changed or kept between calls.
 */
#include "run/LevelContent.h"

#include "elements/ElementInfo.h"
#include "elements/SlotObstacles.h"
#include "elements/WinTrigger.h"
#include "level/Element.h"
#include "level/EnvironmentPart.h"
#include "level/EnvironmentSettings.h"
#include "level/Level.h"
#include "level/LevelPart.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/render/DropShadow.h"
#include "platform/render/Renderers.h"
#include "platform/scene/SceneObject.h"

#include <cstring>
#include <vector>

using namespace sq;

bool LevelContent::MayHold(const Component& component)
{
    if (ComponentAs<Element>(&component) || ComponentAs<LevelPart>(&component)) return true;
    // These kinds are matched by exact type name, so a class derived from one of them under its
    // own name is not let in by this list.
    static constexpr const char* PARTS[] = {
        Level::TYPE,           EnvironmentPart::TYPE, EnvironmentSettings::TYPE,
        ColumnBox::TYPE,       ElementInfo::TYPE,     WinTrigger::TYPE,
        MeshFilter::TYPE,      MeshRenderer::TYPE,    Animator::TYPE,
        ParticleEmitter::TYPE, Text3D::TYPE,          DropShadow::TYPE,
        TriggerVolume::TYPE};
    // A component's name is its class's own constant, so the address settles nearly every case.
    const char* name = component.TypeName();
    for (const char* type : PARTS)
        if (name == type) return true;
    // The same name may be held at a second address, so the text is compared before a component is
    // turned down.
    for (const char* type : PARTS)
        if (std::strcmp(name, type) == 0) return true;
    return false;
}

namespace
{
// The first component of the tree, depth first, for which `match` holds; null when none. A walk
// with its own stack: however deep the tree, it costs no call depth.
template <class Match> const Component* Find(const SceneObject& root, const Match& match)
{
    std::vector<const SceneObject*> pending{&root};
    while (!pending.empty())
    {
        const SceneObject* object = pending.back();
        pending.pop_back();
        for (const auto& component : object->Components())
            if (match(*component)) return component.get();
        const auto& children = object->transform.Children();
        // Pushed in reverse because the stack hands back the last one first: children A, B go in
        // as B, A, and A's whole subtree is searched before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back((*it)->Owner());
    }
    return nullptr;
}
} // namespace

std::string LevelContent::Refusal(const SceneObject& levelRoot)
{
    const Component* refused = Find(levelRoot, [](const Component& c) { return !MayHold(c); });
    if (!refused) return {};
    return refused->Object()->Path() + ": a level may not hold a " + std::string(refused->TypeName()) +
           " component";
}

bool LevelContent::IsLevelContent(const SceneObject& root)
{
    return Find(root,
                [](const Component& c)
                {
                    return ComponentAs<Element>(&c) || ComponentAs<LevelPart>(&c) ||
                           std::strcmp(c.TypeName(), Level::TYPE) == 0;
                }) != nullptr;
}
