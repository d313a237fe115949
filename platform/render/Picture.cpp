/*
 * Reads PNG resources into RGBA pixels, checking the header before spending memory on the full
 * decode. Load looks the file's bytes up in a process-wide store and decodes only when they are
 * not found, so identical files can share the work. Readable stops after the header check that
 * Decode also begins with.
 */
#include "platform/render/Picture.h"

#include "platform/core/ByContent.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

#include <climits>
#include <cstring>
#include <stb_image.h>

namespace sq
{
// Outside the picture the result is transparent black, so callers may sample past the edges.
Color Picture::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

namespace
{
bool ReadHeader(std::string_view bytes, int& w, int& h, std::string& error)
{
    // stb_image takes the length as an int, so a larger buffer must be turned away before the
    // cast.
    if (bytes.empty() || bytes.size() > size_t(INT_MAX))
    {
        error = "not a picture";
        return false;
    }
    int channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h,
                               &channels))
    {
        error = std::string("not a picture: ") + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || w > Picture::MAX_SIDE || h > Picture::MAX_SIDE)
    {
        error = "picture of " + std::to_string(w) + "x" + std::to_string(h) + " is over the limit of " +
                std::to_string(Picture::MAX_SIDE) + " pixels a side";
        return false;
    }
    return true;
}

ByContent<Picture>& Decoded()
{
    return ByContent<Picture>::Process(size_t(64) << 20);
}
} // namespace

std::shared_ptr<Picture> Picture::Decode(std::string_view bytes, std::string& error)
{
    int w = 0, h = 0, channels = 0;
    if (!ReadHeader(bytes, w, h, error)) return nullptr;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = int(bytes.size());
    // The final 4 forces four channels whatever the file holds, which the size of the copy below
    // relies on; channels only reports the file's own count.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels)
    {
        error = std::string("cannot decode the picture: ") + stbi_failure_reason();
        return nullptr;
    }
    auto picture = std::make_shared<Picture>();
    picture->width = w;
    picture->height = h;
    // The pixels are copied because stb_image owns its buffer, which must go back through
    // stbi_image_free.
    picture->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return picture;
}

std::shared_ptr<Picture> Picture::Load(const Resources& resources, const std::string& path)
{
    std::optional<std::string> bytes = resources.ReadText(path, ".png");
    if (!bytes) return nullptr;
    // Each load is the caller's own picture; only the decoding is shared.
    ByContent<Picture>& decoded = Decoded();
    std::shared_ptr<Picture> picture;
    if (std::shared_ptr<const Picture> known = decoded.Find(*bytes))
        picture = std::make_shared<Picture>(*known);
    else
    {
        std::string error;
        picture = Decode(*bytes, error);
        if (!picture)
        {
            Log::Error(resources.Resolve(path, ".png").string() + ": " + error);
            return nullptr;
        }
        // The store gets a separate copy, so a caller who edits the returned pixels does not alter
        // later loads. It is made before path is set, as the same bytes may be loaded under
        // another path.
        decoded.Keep(*bytes, std::make_shared<const Picture>(*picture));
    }
    picture->path = path;
    return picture;
}

bool Picture::Readable(const Resources& resources, const std::string& path)
{
    std::optional<std::string> bytes = resources.ReadText(path, ".png");
    if (!bytes) return false;
    int w = 0, h = 0;
    std::string error;
    // A good header does not prove that the pixel data decodes, so Load may still fail after this
    // returns true.
    if (ReadHeader(*bytes, w, h, error)) return true;
    Log::Error(resources.Resolve(path, ".png").string() + ": " + error);
    return false;
}
} // namespace sq
