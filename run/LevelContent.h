#pragma once
// What a level may carry: its sections, the elements on them and what those are made of
// (meshes, trigger volumes, effects, scenery). A level file is outside data, and a component
// that runs the game (the controller, the profile, a screen, a service) inside one would take
// the run over (a second controller builds the level again, without end; a second profile
// forgets the progress), so a level that holds any other kind is refused by that kind's name
// before anything of it is made.

#include <string>

namespace sq
{
class Component;
class SceneObject;
} // namespace sq

class LevelContent
{
public:
    // Whether a level may hold this component.
    static bool MayHold(const sq::Component& component);
    // "<object path>: a level may not hold a <kind> component" for the first component in the
    // level's tree (inactive objects included) that a level may not hold; empty when none.
    static std::string Refusal(const sq::SceneObject& levelRoot);
    // Whether a template is part of a level (a level, a section, a pattern or an element): its
    // tree holds a level, a section or an element somewhere.
    static bool IsLevelContent(const sq::SceneObject& root);
};
