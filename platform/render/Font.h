#pragma once
// A font for drawing text: a TrueType file baked once into an 8-bit coverage atlas (stb_truetype),
// or, when no font file can be read, the built-in stroke font (stb_easy_font) drawn as solid
// quads. Layout is in pixels at any size with y up from the baseline; text is UTF-8 (Latin-1
// glyphs; others show as '?').

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
class Resources;

struct GlyphQuad
{
    float x0, y0, x1, y1; // pixels, y up
    float u0, v0, u1, v1; // atlas coordinates, v down
};

class Font
{
public:
    static constexpr int BAKE_PIXELS = 64;
    static constexpr int ATLAS_SIDE = 1024;
    static constexpr const char* DEFAULT_PATH = "Fonts/DejaVuSans-Bold";
    // Empty atlas texels round each glyph: how far an outline may widen a glyph's coverage.
    static constexpr int GLYPH_PADDING = 8;

    // A TrueType font from its file bytes; null with `error` set when it is not one.
    static std::unique_ptr<Font> FromTrueType(std::string bytes, std::string& error);
    static std::unique_ptr<Font> Builtin();
    // The font resource at `path` (".ttf"); the built-in font, with one line on standard error,
    // when it is missing or unreadable.
    static std::unique_ptr<Font> Load(const Resources& resources, const std::string& path);

    bool IsBuiltin() const { return m_builtin; }
    int AtlasWidth() const { return m_atlasWidth; }
    int AtlasHeight() const { return m_atlasHeight; }
    // Atlas texels per unit of text size (0 for the built-in font, which has no coverage to widen).
    float AtlasTexelsPerSize() const { return m_builtin ? 0.0f : static_cast<float>(BAKE_PIXELS); }
    const std::vector<uint8_t>& Atlas() const { return m_atlas; }

    // Distance from the baseline up to the top of capitals and down to the lowest descender,
    // and from one baseline to the next, at pixel size `size`.
    float Ascent(float size) const { return m_ascent * size; }
    float Descent(float size) const { return m_descent * size; }
    float LineHeight(float size) const { return m_lineHeight * size; }
    // Width of one line (no line breaks) at `size`.
    float Measure(std::string_view utf8, float size) const;
    // Appends the quads of one line with its baseline starting at (x, y).
    void Layout(std::string_view utf8, float size, float x, float y, std::vector<GlyphQuad>& out) const;

private:
    struct Glyph
    {
        float x0, y0, x1, y1; // at size 1, y up
        float u0, v0, u1, v1;
        float advance;
    };
    static constexpr int FIRST = 32;
    static constexpr int COUNT = 224; // 32..255
    const Glyph& GlyphOf(uint32_t codepoint) const;

    bool m_builtin = false;
    int m_atlasWidth = 0;
    int m_atlasHeight = 0;
    std::vector<uint8_t> m_atlas;
    std::vector<Glyph> m_glyphs;
    float m_ascent = 0.75f;
    float m_descent = 0.25f;
    float m_lineHeight = 1.2f;
    std::string m_bytes;
};

// Decodes one UTF-8 code point from `text` at `i` and moves `i` past it; bad bytes give '?'.
uint32_t NextCodepoint(std::string_view text, size_t& i);
} // namespace sq
