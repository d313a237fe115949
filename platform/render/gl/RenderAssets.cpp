/*
 * Caches fonts and pictures by path alone, so a world's resources are consulted only for what is
 * not yet held. A missing font falls back to the default, a missing picture to null.
 */
#include "platform/render/gl/RenderAssets.h"

#include "platform/core/Log.h"
#include "platform/render/Font.h"
#include "platform/render/Picture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"

#include <fmt/format.h>

namespace sq
{
// Defined here because the header only forward-declares Font, which unique_ptr must see whole to
// delete.
RenderAssets::RenderAssets() = default;
RenderAssets::~RenderAssets() = default;

void RenderAssets::ReportOnce(const std::string& key, const std::string& message)
{
    if (m_reported.insert(key).second) Log::Error(message);
}

const Font& RenderAssets::FontFor(World& world, const std::string& path)
{
    // Made once: the path is longer than a string keeps without allocating, and texts ask every frame.
    static const std::string DEFAULT(Font::DEFAULT_PATH);
    const std::string& key = path.empty() ? DEFAULT : path;
    auto& slot = m_fonts[key];
    if (!slot)
    {
        // The default path skips this test, which ends the recursion below after one level.
        if (key != Font::DEFAULT_PATH && !world.resources().Exists(key, ".ttf"))
        {
            ReportOnce("font:" + key, fmt::format("render: no font \"{}\"; using the default font", key));
            // Drops the empty slot; `slot` dangles from here on. The next request checks the
            // resources again.
            m_fonts.erase(key);
            return FontFor(world, std::string());
        }
        slot = Font::Load(world.resources(), key);
    }
    return *slot;
}

const Picture* RenderAssets::PictureFor(World& world, const std::string& path)
{
    // A failed load stays as a null entry, so it is not retried every frame.
    auto [it, added] = m_pictures.try_emplace(path);
    if (!added) return it->second.get();
    it->second = Picture::Load(world.resources(), path);
    if (!it->second)
        ReportOnce("sprite:" + path, fmt::format("render: no picture \"{}\"; drawn magenta", path));
    return it->second.get();
}
} // namespace sq
