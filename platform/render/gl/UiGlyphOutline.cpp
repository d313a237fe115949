#include "platform/render/gl/UiGlyphOutline.h"

#include "platform/render/Font.h"

#include <algorithm>
#include <cmath>

namespace sq
{
std::vector<uint8_t> GlyphOutlineField(const Font& font)
{
    const int w = font.AtlasWidth(), h = font.AtlasHeight();
    const std::vector<uint8_t>& cover = font.Atlas();
    std::vector<uint8_t> field(static_cast<size_t>(w) * h, 255);
    if (w <= 0 || h <= 0 || cover.size() < field.size()) return field;
    // Each texel's offset to the nearest texel at least half covered, carried over from its
    // neighbours in two sweeps (down and back up): exact enough for the few texels an outline spans.
    constexpr int FAR = 1 << 12;
    struct Offset
    {
        int dx, dy;
        int Squared() const { return dx * dx + dy * dy; }
    };
    std::vector<Offset> nearest(field.size());
    for (size_t i = 0; i < field.size(); ++i)
        nearest[i] = cover[i] >= 128 ? Offset{0, 0} : Offset{FAR, FAR};
    auto take = [&](int x, int y, int ax, int ay)
    {
        int nx = x + ax, ny = y + ay;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
        Offset& here = nearest[static_cast<size_t>(y) * w + x];
        const Offset& there = nearest[static_cast<size_t>(ny) * w + nx];
        if (there.dx == FAR) return;
        Offset via{there.dx + ax, there.dy + ay};
        if (via.Squared() < here.Squared()) here = via;
    };
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            take(x, y, -1, 0);
            take(x, y, -1, -1);
            take(x, y, 0, -1);
            take(x, y, 1, -1);
        }
        for (int x = w - 1; x >= 0; --x)
            take(x, y, 1, 0);
    }
    for (int y = h - 1; y >= 0; --y)
    {
        for (int x = w - 1; x >= 0; --x)
        {
            take(x, y, 1, 0);
            take(x, y, 1, 1);
            take(x, y, 0, 1);
            take(x, y, -1, 1);
        }
        for (int x = 0; x < w; ++x)
            take(x, y, -1, 0);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = static_cast<size_t>(y) * w + x;
            const Offset& o = nearest[i];
            if (o.dx == FAR) continue;
            // The edge sits past the nearest covered texel by how much more than half it is covered.
            const size_t j = static_cast<size_t>(y + o.dy) * w + (x + o.dx);
            float d = std::sqrt(static_cast<float>(o.Squared())) - (cover[j] / 255.0f - 0.5f);
            field[i] =
                static_cast<uint8_t>(std::lround(std::clamp(d / OUTLINE_FIELD_REACH, 0.0f, 1.0f) * 255.0f));
        }
    return field;
}
} // namespace sq
