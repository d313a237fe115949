/*
 * Exposes the fields that section kinds share and switches the scenery below a section on or off.
 */
#include "level/LevelPart.h"

#include "level/EnvironmentPart.h"
#include "platform/scene/SceneObject.h"

void LevelPart::Fields(sq::FieldVisitor& v)
{
    v.Field("speed", speed);
    v.Field("Backward", Backward);
    v.Field("Next", Next);
}

void LevelPart::SetActiveEnvironment(bool active)
{
    m_environmentScratch.clear();
    Object()->GetComponentsInChildren(m_environmentScratch, true);
    for (EnvironmentPart* part : m_environmentScratch)
        part->Object()->SetActive(active);
    // Emptied so that no raw pointers outlive the call.
    m_environmentScratch.clear();
}
