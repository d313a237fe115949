/*
 * Turns a theme into its name through a table indexed by the enum value.
 */
#include "level/EnvironmentTheme.h"

#include "platform/core/EnumNames.h"

#include <iterator>

namespace
{
constexpr const char* THEME_NAMES[] = {"BlueCity", "PurpleCity", "Abstract", "ConeAbstract", "Water"};
// Adding a theme without a name stops the build.
static_assert(std::size(THEME_NAMES) == ENVIRONMENT_THEME_COUNT);
} // namespace

const char* EnvironmentThemeName(EnvironmentTheme theme)
{
    return sq::EnumName(THEME_NAMES, theme, "?");
}
