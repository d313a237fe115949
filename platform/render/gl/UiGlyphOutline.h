#pragma once
// What an outlined glyph reads instead of stamping its coverage round in many directions: for each
// texel of a font's atlas, how far (in texels) it is outside the glyph's edge. One read of it gives
// the coverage widened by any width up to the atlas's padding.

#include <cstdint>
#include <vector>

namespace sq
{
class Font;

// Texels as far as this from an edge, or farther, read as this far.
constexpr float OUTLINE_FIELD_REACH = 8.0f;

// One byte per atlas texel: the distance outside the nearest edge, 0 inside to 255 at
// OUTLINE_FIELD_REACH. The edge lies where the coverage is one half.
std::vector<uint8_t> GlyphOutlineField(const Font& font);
} // namespace sq
