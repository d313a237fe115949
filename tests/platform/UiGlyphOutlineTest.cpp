// The outline field of a font's atlas against the distances worked out texel by texel.

#include "platform/render/gl/UiGlyphOutline.h"

#include "platform/render/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using namespace sq;

TEST(GlyphOutlineField, EachTexelHoldsHowFarOutsideTheNearestEdgeItLies)
{
    std::ifstream in(std::string(SQ_ASSETS_DIR) + "/Fonts/DejaVuSans-Bold.ttf", std::ios::binary);
    // The extra parentheses around the first iterator keep this a variable; without them C++ would
    // read the line as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto font = Font::FromTrueType(bytes, error);
    ASSERT_TRUE(font) << error;
    const std::vector<uint8_t> field = GlyphOutlineField(*font);
    const std::vector<uint8_t>& cover = font->Atlas();
    const int w = font->AtlasWidth(), h = font->AtlasHeight();
    ASSERT_EQ(field.size(), cover.size());
    int inside = 0, near = 0, far = 0;
    // Strides of 3 and 5 take a sample only, since each texel outside a glyph costs a search of 21
    // by 21 neighbours.
    for (int y = 0; y < std::min(h, 300); y += 3)
        for (int x = 0; x < w; x += 5)
        {
            // A field byte of 255 stands for OUTLINE_FIELD_REACH, so this turns it back into a
            // distance in texels.
            const float got = field[static_cast<size_t>(y) * w + x] / 255.0f * OUTLINE_FIELD_REACH;
            if (cover[static_cast<size_t>(y) * w + x] >= 128)
            {
                EXPECT_EQ(got, 0.0f) << x << ", " << y << ": inside a glyph";
                ++inside;
                continue;
            }
            // The nearest half-covered texels; the edge lies past them by their coverage over a half.
            float best = 1e9f, lo = 0.0f, hi = 0.0f;
            // Has to stay above OUTLINE_FIELD_REACH + 1, or a glyph just beyond the window would
            // be taken for none in reach.
            const int reach = 10;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                {
                    int qx = x + dx, qy = y + dy;
                    if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                    float c = cover[static_cast<size_t>(qy) * w + qx] / 255.0f;
                    if (c < 128.0f / 255.0f) continue;
                    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // Equally near texels may differ in coverage, so lo and hi span the edge
                    // distances they allow. At distance 3, full coverage puts the edge at 3 - (1 -
                    // 0.5) = 2.5 and half coverage at 3.
                    if (d < best - 1e-4f)
                        best = d, lo = hi = d - (c - 0.5f);
                    else if (d < best + 1e-4f)
                        lo = std::min(lo, d - (c - 0.5f)), hi = std::max(hi, d - (c - 0.5f));
                }
            if (best > OUTLINE_FIELD_REACH + 1.0f)
            {
                EXPECT_EQ(got, OUTLINE_FIELD_REACH) << x << ", " << y << ": far from every glyph";
                ++far;
                continue;
            }
            const float slack = 0.15f;
            EXPECT_GE(got, std::clamp(lo, 0.0f, OUTLINE_FIELD_REACH) - slack) << x << ", " << y;
            EXPECT_LE(got, std::clamp(hi, 0.0f, OUTLINE_FIELD_REACH) + slack) << x << ", " << y;
            ++near;
        }
    // Without these counts an atlas with no glyphs could pass with hardly anything compared.
    EXPECT_GT(inside, 100);
    EXPECT_GT(near, 1000);
    EXPECT_GT(far, 100);
}
