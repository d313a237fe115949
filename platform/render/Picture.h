#pragma once
// A decoded picture (the pixels of a sprite): 8-bit RGBA, rows from the top. Pictures are
// packaged resources in PNG form ("Skins/Preview/Frog" is assets/Skins/Preview/Frog.png).

#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
class Resources;

class Picture
{
public:
    // Larger pictures are refused before any pixel is decoded.
    static constexpr int MAX_SIDE = 4096;

    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Color Pixel(int x, int y) const;

    // None, with `error` set, when the bytes are not a picture or it is too large.
    static std::shared_ptr<Picture> Decode(std::string_view bytes, std::string& error);
    // Whether Load would find the resource and read its header as a picture within the limits
    // (logged as Load logs it when not), without decoding a pixel: for a screen that only names
    // the sprite, which is decoded when first drawn.
    static bool Readable(const Resources& resources, const std::string& path);
    // None when there is no such resource (silently) or it cannot be decoded (logged with the file).
    static std::shared_ptr<Picture> Load(const Resources& resources, const std::string& path);
};
} // namespace sq
