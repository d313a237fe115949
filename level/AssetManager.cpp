/*
 * Turns a level number, a launch option or a scene's template name into a loaded template. The
 * choices end in a resource load, and the path tried is kept beside the result, so a failed load
 * can still be reported by name. Only numbers taken from the profile are wrapped into the
 * catalogue.
 */
#include "level/AssetManager.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "profile/Profile.h"

#include <cstdlib>

SQ_REGISTER_COMPONENT(AssetManager)

namespace
{
int ProfileLevel()
{
    Profile* profile = Profile::Instance();
    return profile ? profile->Level() : 1;
}

LevelChoice Catalogue(sq::World& world, int level)
{
    // The source is set before loading, so it names the path even when `level` stays null.
    LevelChoice choice{nullptr, AssetManager::LevelPath(level)};
    choice.level = world.resources().LoadTemplate(world, choice.source);
    return choice;
}
} // namespace

std::string AssetManager::LevelPath(int level)
{
    return "Levels/Level" + std::to_string(level);
}

const sq::Template* AssetManager::GetLevel()
{
    return GetLevel(CatalogueIndex(ProfileLevel()));
}

const sq::Template* AssetManager::GetLevel(int level)
{
    return Catalogue(world(), level).level;
}

LevelChoice AssetManager::Choose(sq::World& world, const std::string& sceneTemplate)
{
    // `--level-file FILE` plays a level file from outside the assets (a generated level).
    const std::string file = sq::Application::Option("levelFile");
    if (!file.empty())
    {
        std::string error;
        LevelChoice choice{world.resources().LoadTemplateAt(world, file, error), file};
        if (!choice.level) sq::Log::Error(error);
        return choice;
    }
    const std::string forced = sq::Application::Option("level");
    // Text that is not a number becomes 0 and asks for "Levels/Level0"; 61 asks for
    // "Levels/Level61".
    if (!forced.empty()) return Catalogue(world, std::atoi(forced.c_str()));
    if (!sceneTemplate.empty()) return {world.resources().LoadTemplate(world, sceneTemplate), sceneTemplate};
    return Catalogue(world, CatalogueIndex(ProfileLevel()));
}

LevelChoice AssetManager::First(sq::World& world)
{
    return Catalogue(world, 1);
}

// Not wrapped: profile level 61 plays catalogue level 1 but counts as 61. A level file does not
// change the number.
int AssetManager::RunLevelNumber()
{
    const std::string forced = sq::Application::Option("level");
    return forced.empty() ? ProfileLevel() : std::atoi(forced.c_str());
}
