#pragma once
// One piece of scenery with a variant per theme; only the variant of the level's theme is shown.
// The level switches whole pieces on and off as the runner moves along the sections.

#include "level/EnvironmentTheme.h"
#include "platform/scene/Component.h"

#include <vector>

class EnvironmentPart : public sq::ComponentT<EnvironmentPart>
{
public:
    static constexpr const char* TYPE = "EnvironmentPart";

    // Entry i is the variant for theme value i.
    std::vector<sq::Ref<sq::SceneObject>> themes;

    void Fields(sq::FieldVisitor& v) override { v.Field("themes", themes); }

    // Shows exactly the variant of `theme`; a theme beyond the list hides every variant.
    void ActiveTheme(EnvironmentTheme theme);
};
