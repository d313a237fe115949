#include "level/AssetManager.h"

#include "platform/resources/Resources.h"
#include "platform/template/ComponentRegistry.h"
#include "profile/Profile.h"

SQ_REGISTER_COMPONENT(AssetManager)

const sq::Template* AssetManager::GetLevel()
{
    Profile* profile = Profile::Instance();
    return GetLevel(CatalogueIndex(profile ? profile->Level() : 1));
}

const sq::Template* AssetManager::GetLevel(int level)
{
    return world().resources().LoadTemplate(world(), "Levels/Level" + std::to_string(level));
}
