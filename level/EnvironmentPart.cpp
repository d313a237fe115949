/*
 * Switches scenery variants by comparing each list index with the theme's number; an unset
 * reference is skipped but still occupies its index.
 */
#include "level/EnvironmentPart.h"

#include "platform/scene/SceneObject.h"
#include "platform/template/ComponentRegistry.h"

SQ_REGISTER_COMPONENT(EnvironmentPart)

void EnvironmentPart::ActiveTheme(EnvironmentTheme theme)
{
    const int wanted = static_cast<int>(theme);
    for (size_t i = 0; i < themes.size(); ++i)
        if (sq::SceneObject* variant = themes[i].Get()) variant->SetActive(static_cast<int>(i) == wanted);
}
