/*
 * Turns a line of UTF-8 text into quads and widths, using either a baked glyph atlas or solid
 * strokes. Load hands the file's bytes to FromTrueType and falls back to Builtin, so its caller
 * gets a font either way. Glyph boxes, advances and line metrics are kept at size 1 and scaled on
 * use, so one bake serves every text size. Measure and Layout step through the text alike, so a
 * measured width matches the pen's travel.
 */
#include "platform/render/Font.h"

#include "platform/resources/Resources.h"

#include <cmath>
#include <cstdio>
#include <stb_easy_font.h>
#include <stb_truetype.h>

namespace sq
{
// The caller must keep i below text.size(), as the first byte is read unchecked. Each call
// consumes at least one byte, so loops over a string end even on bad input.
uint32_t NextCodepoint(std::string_view text, size_t& i)
{
    unsigned char c = static_cast<unsigned char>(text[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // The mask keeps the lead byte's payload bits. For C3 A9, extra is 1 and the mask 0x1F,
    // leaving 3; the loop then gives 3 * 64 + 41 = 233.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
    {
        // The offending byte stays unread, so the next call starts on it and a good character
        // after a cut-off sequence survives.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

std::unique_ptr<Font> Font::FromTrueType(std::string bytes, std::string& error)
{
    auto font = std::unique_ptr<Font>(new Font());
    font->m_bytes = std::move(bytes);
    // Taken after the move, since moving a string can change where its bytes live.
    const auto* data = reinterpret_cast<const unsigned char*>(font->m_bytes.data());
    stbtt_fontinfo info;
    if (font->m_bytes.size() < 12 || stbtt_GetFontOffsetForIndex(data, 0) < 0 ||
        !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
    {
        error = "not a TrueType font";
        return nullptr;
    }
    font->m_atlasWidth = font->m_atlasHeight = ATLAS_SIDE;
    font->m_atlas.assign(static_cast<size_t>(ATLAS_SIDE) * ATLAS_SIDE, 0);
    std::vector<stbtt_packedchar> baked(COUNT);
    // Empty texels round every glyph, so an outline drawn by widening the coverage never reaches the
    // glyph next to it.
    stbtt_pack_context pack;
    bool packed =
        stbtt_PackBegin(&pack, font->m_atlas.data(), ATLAS_SIDE, ATLAS_SIDE, 0, GLYPH_PADDING, nullptr) != 0;
    if (packed)
    {
        packed = stbtt_PackFontRange(&pack, data, 0, static_cast<float>(BAKE_PIXELS), FIRST, COUNT,
                                     baked.data()) != 0;
        stbtt_PackEnd(&pack);
    }
    if (!packed)
    {
        error = "the font's glyphs do not bake";
        return nullptr;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // The same pixel height as the bake, so line metrics and glyph boxes agree.
    float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(BAKE_PIXELS));
    const float inv = 1.0f / BAKE_PIXELS;
    font->m_ascent = ascent * scale * inv;
    font->m_descent = -descent * scale * inv;
    font->m_lineHeight = (ascent - descent + gap) * scale * inv;
    font->m_glyphs.resize(COUNT);
    for (int k = 0; k < COUNT; ++k)
    {
        const stbtt_packedchar& b = baked[k];
        Glyph& g = font->m_glyphs[k];
        g.x0 = b.xoff * inv;
        g.x1 = b.xoff2 * inv;
        // The packer's y runs down, so top and bottom swap and change sign: yoff -48 and yoff2 0
        // become y1 0.75 and y0 0.
        g.y0 = -b.yoff2 * inv;
        g.y1 = -b.yoff * inv;
        g.u0 = static_cast<float>(b.x0) / ATLAS_SIDE;
        g.u1 = static_cast<float>(b.x1) / ATLAS_SIDE;
        g.v0 = static_cast<float>(b.y0) / ATLAS_SIDE;
        g.v1 = static_cast<float>(b.y1) / ATLAS_SIDE;
        g.advance = b.xadvance * inv;
    }
    return font;
}

std::unique_ptr<Font> Font::Builtin()
{
    auto font = std::unique_ptr<Font>(new Font());
    font->m_builtin = true;
    // One white texel: every stroke quad samples it.
    font->m_atlasWidth = font->m_atlasHeight = 4;
    font->m_atlas.assign(16, 255);
    // stb_easy_font's capitals are 7 units tall on a 10-unit line.
    font->m_ascent = 0.7f;
    font->m_descent = 0.2f;
    font->m_lineHeight = 1.2f;
    return font;
}

std::unique_ptr<Font> Font::Load(const Resources& resources, const std::string& path)
{
    auto bytes = resources.ReadText(path, ".ttf");
    std::string error = "missing";
    if (bytes)
        if (auto font = FromTrueType(std::move(*bytes), error)) return font;
    std::fprintf(stderr, "squishlane: font %s.ttf is %s; using the built-in font\n", path.c_str(),
                 error.c_str());
    return Builtin();
}

const Font::Glyph& Font::GlyphOf(uint32_t cp) const
{
    // Needs a baked glyph table, so the built-in font must branch off before coming here.
    if (cp < FIRST || cp >= FIRST + COUNT) cp = '?';
    return m_glyphs[cp - FIRST];
}

float Font::Measure(std::string_view utf8, float size) const
{
    if (m_builtin)
    {
        std::string text(utf8);
        return stb_easy_font_width(text.data()) * size * 0.1f;
    }
    float width = 0.0f;
    for (size_t i = 0; i < utf8.size();)
        width += GlyphOf(NextCodepoint(utf8, i)).advance;
    return width * size;
}

void Font::Layout(std::string_view utf8, float size, float x, float y, std::vector<GlyphQuad>& out) const
{
    if (m_builtin)
    {
        std::string text(utf8);
        // 270 bytes per character is stb_easy_font's own worst case.
        std::vector<char> buffer(text.size() * 300 + 64);
        int quads =
            stb_easy_font_print(0, 0, text.data(), nullptr, buffer.data(), static_cast<int>(buffer.size()));
        const float k = size * 0.1f;
        for (int q = 0; q < quads; ++q)
        {
            // A quad is four 16-byte vertices (three floats and a colour), so v[8] and v[9] belong
            // to the corner opposite the first. At size 20, k is 2 and a stroke from 0 to 1 lands
            // 12 to 14 pixels above the baseline.
            const float* v = reinterpret_cast<const float*>(buffer.data() + q * 64);
            // Its y runs down from the top of a 7-unit capital.
            float x0 = v[0], y0 = v[1], x1 = v[8], y1 = v[9];
            out.push_back(
                {x + x0 * k, y + (7.0f - y1) * k, x + x1 * k, y + (7.0f - y0) * k, 0.5f, 0.5f, 0.5f, 0.5f});
        }
        return;
    }
    for (size_t i = 0; i < utf8.size();)
    {
        const Glyph& g = GlyphOf(NextCodepoint(utf8, i));
        // A glyph with no width, such as a space, adds no quad but still moves the pen.
        if (g.x1 > g.x0)
            out.push_back(
                {x + g.x0 * size, y + g.y0 * size, x + g.x1 * size, y + g.y1 * size, g.u0, g.v0, g.u1, g.v1});
        x += g.advance * size;
    }
}
} // namespace sq
