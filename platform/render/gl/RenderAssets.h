#pragma once
// The CPU side of what the renderer draws with: fonts and pictures loaded from a world's resources
// on first use and kept, and errors about missing content written to the log once each. It makes
// no GL call, so the collect step can use it.

#include <map>
#include <memory>
#include <set>
#include <string>

namespace sq
{
class World;
class Font;
class Picture;

class RenderAssets
{
public:
    RenderAssets();
    ~RenderAssets();
    RenderAssets(const RenderAssets&) = delete;
    RenderAssets& operator=(const RenderAssets&) = delete;

    // The font at `path`, the default font for an empty path, or the default font (with one
    // error) for one that does not exist.
    const Font& FontFor(World& world, const std::string& path);
    // The picture at `path`, or null (with one error) when there is none.
    const Picture* PictureFor(World& world, const std::string& path);
    // Writes `message` to the log the first time `key` is seen.
    void ReportOnce(const std::string& key, const std::string& message);

private:
    std::map<std::string, std::unique_ptr<Font>> m_fonts;
    std::map<std::string, std::shared_ptr<Picture>> m_pictures;
    std::set<std::string> m_reported;
};
} // namespace sq
