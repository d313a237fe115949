/*
 * Builds one PNG out of many pictures. The pictures are all loaded first, because the first
 * readable one fixes the tile height on which the canvas size depends. Each entry then gets a grid
 * cell, filled row by row with either a shrunken copy or a plain tile, and its label is drawn
 * below. Every drawing step writes into the same tightly packed RGB buffer, which is encoded at
 * the end.
 */
#include "app/ContactSheet.h"

#include <algorithm>
#include <cstdint>
#include <stb_easy_font.h>
#include <stb_image.h>
#include <stb_image_write.h>

namespace
{
constexpr int LABEL_PIXELS = 24;
constexpr int GAP = 8;
constexpr uint8_t BACKGROUND[3] = {28, 28, 36};
constexpr uint8_t MISSING[3] = {90, 90, 90};

struct Canvas
{
    int width, height;
    std::vector<uint8_t> rgb;
    // Clips the rectangle to the canvas, so a label wider than its tile can run off the sheet's
    // edge without writing outside the buffer.
    void Fill(int x0, int y0, int w, int h, const uint8_t color[3])
    {
        for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x)
                std::copy(color, color + 3, &rgb[(static_cast<size_t>(y) * width + x) * 3]);
    }
};

// A box filter over the source pixels each thumbnail pixel covers.
void Shrink(const uint8_t* src, int sw, int sh, Canvas& dst, int dx, int dy, int dw, int dh)
{
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            // Shrinking 1280 to 320, x = 1 averages source columns 4 to 7. The max keeps at least
            // one source pixel when the picture is smaller than the tile, so n is never zero.
            int x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
            int y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += src[(static_cast<size_t>(sy) * sw + sx) * 3 + c];
            unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
            // Unlike Fill, this write is not clipped: the whole tile must lie inside the canvas.
            for (int c = 0; c < 3; ++c)
                dst.rgb[(static_cast<size_t>(dy + y) * dst.width + dx + x) * 3 + c] =
                    static_cast<uint8_t>(sum[c] / n);
        }
}

// stb_easy_font's quads, filled, scaled by 2 (its capitals are 7 units tall).
void Print(Canvas& canvas, int x, int y, const std::string& text)
{
    static char buffer[64 * 270];
    int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof(buffer));
    const uint8_t white[3] = {240, 240, 240};
    for (int q = 0; q < quads; ++q)
    {
        // Each quad is four 16-byte vertices: three floats and a colour. Floats 0 and 1 are the
        // first corner, 8 and 9 the opposite one.
        const float* v = reinterpret_cast<const float*>(buffer + q * 4 * 16);
        float qx0 = v[0], qy0 = v[1], qx1 = v[8], qy1 = v[9];
        canvas.Fill(x + static_cast<int>(qx0 * 2), y + static_cast<int>(qy0 * 2),
                    static_cast<int>((qx1 - qx0) * 2), static_cast<int>((qy1 - qy0) * 2), white);
    }
}
} // namespace

bool WriteContactSheet(const std::vector<SheetEntry>& entries, const std::filesystem::path& out,
                       std::string& error, int thumbWidth, int columns)
{
    if (entries.empty())
    {
        error = "no pictures for the contact sheet";
        return false;
    }
    struct Loaded
    {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
    };
    std::vector<Loaded> pictures;
    // A 16:9 tile, 180 high for a width of 320, stands if no picture can be read.
    int thumbHeight = thumbWidth * 9 / 16;
    bool sized = false;
    for (const SheetEntry& e : entries)
    {
        Loaded l;
        int channels = 0;
        if (stbi_uc* px = stbi_load(e.picture.c_str(), &l.w, &l.h, &channels, 3))
        {
            l.rgb.assign(px, px + static_cast<size_t>(l.w) * l.h * 3);
            stbi_image_free(px);
            // The first picture's shape sets every tile's: portrait walks give portrait tiles.
            if (!sized && l.w > 0) thumbHeight = std::max(1, thumbWidth * l.h / l.w), sized = true;
        }
        else
            error += (error.empty() ? "" : "; ") + ("cannot read " + e.picture.string());
        // Pushed even after a failed load, so that pictures[i] still belongs to entries[i]; an
        // empty rgb marks the failure.
        pictures.push_back(std::move(l));
    }
    const int n = static_cast<int>(entries.size());
    const int cols = std::min(columns, n);
    // Rounds up: 7 entries in 5 columns need (7 + 4) / 5 = 2 rows.
    const int rows = (n + cols - 1) / cols;
    const int cellH = thumbHeight + LABEL_PIXELS + GAP;
    Canvas canvas{GAP + cols * (thumbWidth + GAP), GAP + rows * cellH, {}};
    canvas.rgb.assign(static_cast<size_t>(canvas.width) * canvas.height * 3, 0);
    canvas.Fill(0, 0, canvas.width, canvas.height, BACKGROUND);
    for (int i = 0; i < n; ++i)
    {
        int x = GAP + (i % cols) * (thumbWidth + GAP);
        int y = GAP + (i / cols) * cellH;
        if (pictures[i].rgb.empty())
            canvas.Fill(x, y, thumbWidth, thumbHeight, MISSING);
        else
            Shrink(pictures[i].rgb.data(), pictures[i].w, pictures[i].h, canvas, x, y, thumbWidth,
                   thumbHeight);
        Print(canvas, x + 4, y + thumbHeight + 4, entries[i].label);
    }
    if (!stbi_write_png(out.c_str(), canvas.width, canvas.height, 3, canvas.rgb.data(), canvas.width * 3))
    {
        // Replaces any list of unreadable pictures gathered above.
        error = "cannot write " + out.string();
        return false;
    }
    return true;
}
