/*
 * Splits a label at its newlines, finds one font size at which the whole block fits, and places
 * each line by the alignment. Lines are not wrapped, so a long one shrinks them all. Fonts are
 * cached per world and loaded on first use.
 */
#include "platform/ui/UITextLayout.h"

#include "platform/render/Font.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/ui/UIText.h"

#include <algorithm>
#include <map>
#include <memory>

namespace sq
{
void LayoutText(const UIText& text, const Font& font, const Rect& r, UITextBlock& out)
{
    out.lines.clear();
    std::string_view all = text.text;
    // Empty text still gives one line, and a trailing newline adds an empty one, so n is at least
    // 1.
    for (size_t start = 0;;)
    {
        size_t end = all.find('\n', start);
        out.lines.push_back(
            {all.substr(start, end == std::string_view::npos ? end : end - start), 0.0f, 0.0f});
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const float n = static_cast<float>(out.lines.size());
    auto blockHeight = [&](float s)
    { return font.Ascent(s) + font.Descent(s) + font.LineHeight(s) * (n - 1); };
    float size = static_cast<float>(text.fontSize);
    float widest = 0.0f;
    for (const UITextLine& l : out.lines)
        widest = std::max(widest, font.Measure(l.text, size));
    // Widths and heights grow in proportion to the size, so one division finds the fitting size.
    float fit = 1.0f;
    if (widest > r.width && widest > 0.0f) fit = std::min(fit, r.width / widest);
    float h = blockHeight(size);
    if (h > r.height && h > 0.0f) fit = std::min(fit, r.height / h);
    if (fit < 1.0f) size = std::max(static_cast<float>(text.MinFontSize()), size * fit);
    out.size = size;

    const float block = blockHeight(size);
    const int align = static_cast<int>(text.alignment);
    // Alignment 5 gives column 2 and row 1: right, middle.
    const int column = align % 3, row = align / 3;
    const float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + block) * 0.5f : r.y + block;
    float lo = 1e30f, hi = -1e30f;
    for (size_t i = 0; i < out.lines.size(); ++i)
    {
        UITextLine& l = out.lines[i];
        float w = font.Measure(l.text, size);
        l.x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        l.baseline = top - font.Ascent(size) - font.LineHeight(size) * static_cast<float>(i);
        if (w > 0.0f)
        {
            lo = std::min(lo, l.x);
            hi = std::max(hi, l.x + w);
        }
    }
    // No line had any width, so the ink box collapses to the centre instead of keeping the start
    // values.
    if (hi < lo) lo = hi = r.x + r.width * 0.5f;
    out.ink = {lo, top - block, hi - lo, block};
}

namespace
{
struct UIFontCache
{
    std::map<std::string, std::unique_ptr<Font>> fonts;
};
} // namespace

const Font& UIFont(World& world, const std::string& path)
{
    auto& fonts = world.State<UIFontCache>().fonts;
    // A missing font shares the default's cache entry. The reference keeps the temporary string
    // alive until the function returns.
    const std::string& key =
        path.empty() || !world.resources().Exists(path, ".ttf") ? std::string(Font::DEFAULT_PATH) : path;
    auto& slot = fonts[key];
    if (!slot) slot = Font::Load(world.resources(), key);
    return *slot;
}
} // namespace sq
