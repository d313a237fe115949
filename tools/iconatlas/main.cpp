// iconatlas: draws the UI icons (gem, key, star, lock, shop, gear, play, close, advert badge and the
// rest) from vector shapes into one atlas picture, UI/Icons.png, and writes where each icon sits
// in UI/Icons.json. Every shape is a signed distance in pixels, so edges are smooth at any cell
// size, and each icon gets a dark ink outline so that white and pale icons read on pale scenery.
// The output is the same every run: the committed atlas is checked against it.
//
//   iconatlas --out DIR [--cell PIXELS]

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>
#include <string>
#include <vector>

namespace
{
struct V
{
    float x, y;
};
V operator-(V a, V b)
{
    return {a.x - b.x, a.y - b.y};
}
V operator+(V a, V b)
{
    return {a.x + b.x, a.y + b.y};
}
V operator*(V a, float s)
{
    return {a.x * s, a.y * s};
}
float Dot(V a, V b)
{
    return a.x * b.x + a.y * b.y;
}
float Len(V a)
{
    return std::sqrt(Dot(a, a));
}

// Shapes are drawn in a 100 x 100 design box (y down) and scaled to the cell.
using Sdf = std::function<float(V)>;

Sdf Circle(V c, float r)
{
    return [=](V p) { return Len(p - c) - r; };
}
Sdf Box(V c, V half, float radius = 0.0f)
{
    return [=](V p)
    {
        V q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
        V m{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        return Len(m) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}
Sdf Capsule(V a, V b, float r)
{
    return [=](V p)
    {
        V pa = p - a, ba = b - a;
        float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
        return Len(pa - ba * h) - r;
    };
}
// A closed polygon (any winding), exact distance.
Sdf Polygon(std::vector<V> pts)
{
    return [pts](V p)
    {
        float d = Dot(p - pts[0], p - pts[0]);
        float s = 1.0f;
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i)
        {
            V e = pts[j] - pts[i], w = p - pts[i];
            V b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
            d = std::min(d, Dot(b, b));
            bool c1 = p.y >= pts[i].y, c2 = p.y<pts[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
Sdf Round(Sdf a, float r)
{
    return [=](V p) { return a(p) - r; };
}
Sdf Union(std::vector<Sdf> parts)
{
    return [parts](V p)
    {
        float d = 1e9f;
        for (const Sdf& s : parts)
            d = std::min(d, s(p));
        return d;
    };
}
Sdf Minus(Sdf a, Sdf b)
{
    return [=](V p) { return std::max(a(p), -b(p)); };
}
Sdf Intersect(Sdf a, Sdf b)
{
    return [=](V p) { return std::max(a(p), b(p)); };
}
// A ring band between radii r - w/2 and r + w/2.
Sdf Ring(V c, float r, float w)
{
    return [=](V p) { return std::fabs(Len(p - c) - r) - w * 0.5f; };
}
// The part of the plane on the side of the line a->b to its right (y down: clockwise).
Sdf HalfPlane(V a, V b)
{
    return [=](V p)
    {
        V d = b - a;
        V n{-d.y, d.x};
        float l = Len(n);
        return Dot(p - a, n) / l;
    };
}
// Points whose angle about c (degrees, 0 = right, clockwise with y down) lies in [from, to].
Sdf Wedge(V c, float fromDeg, float toDeg)
{
    return [=](V p)
    {
        float a = std::atan2(p.y - c.y, p.x - c.x) * 57.29578f;
        float mid = (fromDeg + toDeg) * 0.5f, half = (toDeg - fromDeg) * 0.5f;
        float da = std::fmod(a - mid + 540.0f, 360.0f) - 180.0f;
        return (std::fabs(da) - half) * 0.01745f * Len(p - c);
    };
}
Sdf Star(V c, float outer, float inner, int points)
{
    std::vector<V> pts;
    for (int i = 0; i < points * 2; ++i)
    {
        float a = -1.5707963f + i * 3.1415926f / points;
        float r = i % 2 == 0 ? outer : inner;
        pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return Polygon(pts);
}

struct Rgba
{
    float r, g, b, a;
};
Rgba Hex(unsigned v, float a = 1.0f)
{
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}

const Rgba INK = Hex(0x1E2247);
const Rgba WHITE = Hex(0xFFFFFF);
const Rgba GOLD = Hex(0xFFC83D);
const Rgba GOLD_DARK = Hex(0xE59A1E);
const Rgba GOLD_LIGHT = Hex(0xFFE58A);
const Rgba GEM = Hex(0x38D9E8);
const Rgba GEM_DARK = Hex(0x1B9FC7);
const Rgba GEM_LIGHT = Hex(0xA8F4FA);
const Rgba SILVER = Hex(0xDDE2F2);
const Rgba ORANGE = Hex(0xFF9A2E);
const Rgba RED = Hex(0xF2545B);
const Rgba WOOD = Hex(0xA8642E);
const Rgba WOOD_DARK = Hex(0x7A4420);

struct Layer
{
    Sdf shape;
    Rgba color;
};
struct Icon
{
    std::string name;
    std::vector<Layer> layers; // bottom first; the ink outline goes under them all
};

constexpr float OUTLINE = 5.0f; // design units

std::vector<Icon> Icons()
{
    std::vector<Icon> icons;
    // Gem: a cut stone, a light crown and a darker pavilion.
    {
        Sdf stone = Polygon({{12, 38}, {30, 16}, {70, 16}, {88, 38}, {50, 88}});
        Sdf crown = Polygon({{12, 38}, {30, 16}, {70, 16}, {88, 38}});
        Sdf left = Polygon({{12, 38}, {36, 38}, {50, 88}});
        Sdf right = Polygon({{64, 38}, {88, 38}, {50, 88}});
        icons.push_back({"gem",
                         {{stone, GEM},
                          {crown, GEM_LIGHT},
                          {left, GEM_DARK},
                          {right, GEM_DARK},
                          {Polygon({{36, 38}, {64, 38}, {50, 16}}), WHITE},
                          {Circle({72, 24}, 3.5f), WHITE}}});
    }
    // Key: a ring bow, a shaft and two teeth.
    {
        Sdf bow = Minus(Circle({30, 42}, 20), Circle({30, 42}, 8));
        Sdf shaft = Box({64, 42}, {26, 6}, 2);
        Sdf teeth = Union({Box({78, 56}, {5, 10}, 1.5f), Box({90, 53}, {4, 7}, 1.5f)});
        icons.push_back({"key", {{Union({bow, shaft, teeth}), GOLD}, {Ring({30, 42}, 14, 3), GOLD_LIGHT}}});
    }
    icons.push_back(
        {"star",
         {{Round(Star({50, 54}, 42, 19, 5), 3), GOLD}, {Round(Star({50, 54}, 22, 10, 5), 2), GOLD_LIGHT}}});
    // Lock: a padlock with a dark keyhole.
    {
        Sdf shackle = Intersect(Ring({50, 38}, 19, 9), HalfPlane({0, 44}, {100, 44}));
        Sdf legs = Union({Box({31, 48}, {4.5f, 8}), Box({69, 48}, {4.5f, 8})});
        Sdf body = Box({50, 66}, {32, 24}, 7);
        Sdf hole = Union({Circle({50, 61}, 7), Box({50, 71}, {3.5f, 8}, 1)});
        icons.push_back({"lock", {{Union({shackle, legs}), SILVER}, {body, GOLD}, {hole, INK}}});
    }
    // Shop: a shopping bag with a handle.
    {
        Sdf handle = Intersect(Ring({50, 34}, 16, 7), HalfPlane({0, 36}, {100, 36}));
        Sdf bag = Round(Polygon({{18, 34}, {82, 34}, {88, 88}, {12, 88}}), 4);
        icons.push_back({"shop", {{handle, WHITE}, {bag, ORANGE}, {Box({50, 60}, {18, 3.5f}, 2), WHITE}}});
    }
    // Gear: eight teeth round a wheel with a hole.
    {
        std::vector<Sdf> parts{Circle({50, 50}, 30)};
        for (int i = 0; i < 8; ++i)
        {
            float a = i * 0.7853982f;
            V d{std::cos(a), std::sin(a)};
            V c = V{50, 50} + d * 36;
            // A tooth: a short capsule along the spoke.
            parts.push_back(Capsule(c - d * 4, c + d * 4, 7));
        }
        icons.push_back({"gear", {{Minus(Union(parts), Circle({50, 50}, 12)), WHITE}}});
    }
    icons.push_back({"play", {{Round(Polygon({{30, 18}, {82, 50}, {30, 82}}), 5), WHITE}}});
    icons.push_back(
        {"close", {{Union({Capsule({24, 24}, {76, 76}, 9), Capsule({76, 24}, {24, 76}, 9)}), WHITE}}});
    // Advert badge: a video card with a play mark.
    icons.push_back(
        {"ad",
         {{Box({50, 50}, {42, 30}, 10), RED}, {Round(Polygon({{40, 34}, {66, 50}, {40, 66}}), 3), WHITE}}});
    // Replay: an open ring with an arrow head.
    {
        Sdf arc =
            Intersect(Ring({50, 52}, 28, 10), Minus(Box({50, 50}, {60, 60}), Wedge({50, 52}, -100, -30)));
        Sdf head = Round(Polygon({{44, 10}, {68, 24}, {44, 38}}), 2);
        icons.push_back({"replay", {{Union({arc, head}), WHITE}}});
    }
    icons.push_back({"skip",
                     {{Union({Round(Polygon({{14, 24}, {46, 50}, {14, 76}}), 4),
                              Round(Polygon({{46, 24}, {78, 50}, {46, 76}}), 4), Box({85, 50}, {5, 26}, 2)}),
                       WHITE}}});
    icons.push_back(
        {"check", {{Union({Capsule({20, 52}, {42, 74}, 9), Capsule({42, 74}, {82, 28}, 9)}), WHITE}}});
    // Chest: a wooden box with a gold band and clasp.
    {
        Sdf lid = Box({50, 38}, {40, 16}, 9);
        Sdf base = Box({50, 66}, {40, 20}, 5);
        icons.push_back({"chest",
                         {{base, WOOD},
                          {lid, WOOD_DARK},
                          {Box({50, 52}, {40, 3.5f}), GOLD},
                          {Box({50, 54}, {8, 10}, 2), GOLD},
                          {Circle({50, 54}, 3), INK}}});
    }
    // Sound: a speaker with two waves.
    {
        Sdf speaker = Union({Box({22, 50}, {10, 12}, 2), Polygon({{24, 38}, {48, 18}, {48, 82}, {24, 62}})});
        Sdf waves =
            Intersect(Union({Ring({46, 50}, 16, 7), Ring({46, 50}, 32, 7)}), Wedge({46, 50}, -50, 50));
        icons.push_back({"sound", {{Round(speaker, 2), WHITE}, {waves, WHITE}}});
    }
    // Music: two notes joined by a beam.
    {
        Sdf heads = Union({Circle({30, 74}, 12), Circle({74, 66}, 12)});
        Sdf stems = Union({Box({39, 46}, {3.5f, 28}), Box({83, 38}, {3.5f, 28})});
        Sdf beam = Polygon({{36, 14}, {87, 6}, {87, 20}, {36, 28}});
        icons.push_back({"music", {{Union({heads, stems, beam}), WHITE}}});
    }
    // Vibrate: a phone with shake marks on both sides.
    {
        Sdf phone = Minus(Box({50, 50}, {20, 36}, 7), Box({50, 48}, {13, 26}, 2));
        Sdf marks = Union({Capsule({14, 36}, {20, 50}, 3.5f), Capsule({20, 50}, {14, 64}, 3.5f),
                           Capsule({86, 36}, {80, 50}, 3.5f), Capsule({80, 50}, {86, 64}, 3.5f)});
        icons.push_back({"vibrate", {{Union({phone, marks}), WHITE}, {Circle({50, 80}, 3), WHITE}}});
    }
    icons.push_back({"back",
                     {{Union({Capsule({24, 50}, {80, 50}, 8), Capsule({24, 50}, {48, 26}, 8),
                              Capsule({24, 50}, {48, 74}, 8)}),
                       WHITE}}});
    icons.push_back({"coin",
                     {{Circle({50, 50}, 40), GOLD},
                      {Ring({50, 50}, 29, 5), GOLD_DARK},
                      {Box({50, 50}, {6, 16}, 3), GOLD_LIGHT}}});
    return icons;
}

// Straight-alpha "over".
void Over(Rgba& dst, const Rgba& src, float coverage)
{
    float a = src.a * coverage;
    if (a <= 0.0f) return;
    float outA = a + dst.a * (1.0f - a);
    auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1.0f - a)) / outA; };
    dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA};
}

uint8_t Byte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Draw the UI icon atlas (UI/Icons.png and UI/Icons.json)"};
    std::string out;
    int cell = 128;
    app.add_option("--out", out, "folder to write Icons.png and Icons.json into")->required();
    app.add_option("--cell", cell, "pixels per icon")->check(CLI::Range(16, 512));
    CLI11_PARSE(app, argc, argv);

    std::vector<Icon> icons = Icons();
    const int columns = 6;
    const int rows = static_cast<int>((icons.size() + columns - 1) / columns);
    const int width = columns * cell, height = rows * cell;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    nlohmann::ordered_json rects = nlohmann::ordered_json::object();
    // The icon fills the middle of its cell; the margin keeps bilinear and mipmap reads of one icon
    // from bleeding into the next.
    const float scale = cell * 0.86f / (100.0f + 2.0f * OUTLINE);
    const float margin = (cell - scale * 100.0f) * 0.5f;
    for (size_t i = 0; i < icons.size(); ++i)
    {
        const Icon& icon = icons[i];
        int cx = static_cast<int>(i % columns) * cell, cy = static_cast<int>(i / columns) * cell;
        std::vector<Sdf> all;
        for (const Layer& l : icon.layers)
            all.push_back(l.shape);
        Sdf silhouette = Union(all);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
            {
                V p{(x + 0.5f - margin) / scale, (y + 0.5f - margin) / scale};
                // Coverage from the distance in pixels: a one-pixel ramp across each edge.
                auto cover = [&](float d) { return std::clamp(0.5f - d * scale, 0.0f, 1.0f); };
                Rgba c{INK.r, INK.g, INK.b, 0.0f};
                Over(c, INK, cover(silhouette(p) - OUTLINE));
                for (const Layer& l : icon.layers)
                    Over(c, l.color, cover(l.shape(p)));
                // Clear pixels keep the ink's colour, so filtering at the edge never darkens to black.
                if (c.a <= 0.0f) c = {INK.r, INK.g, INK.b, 0.0f};
                size_t o = (static_cast<size_t>(cy + y) * width + cx + x) * 4;
                pixels[o] = Byte(c.r);
                pixels[o + 1] = Byte(c.g);
                pixels[o + 2] = Byte(c.b);
                pixels[o + 3] = Byte(c.a);
            }
        rects[icon.name] = {cx, cy, cell, cell};
    }

    std::filesystem::path dir(out);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string png = (dir / "Icons.png").string();
    if (!stbi_write_png(png.c_str(), width, height, 4, pixels.data(), width * 4))
    {
        std::cerr << "iconatlas: cannot write " << png << "\n";
        return 1;
    }
    nlohmann::ordered_json doc{{"picture", "UI/Icons"}, {"size", {width, height}}, {"icons", rects}};
    std::ofstream json(dir / "Icons.json");
    json << doc.dump(2) << "\n";
    if (!json)
    {
        std::cerr << "iconatlas: cannot write " << (dir / "Icons.json").string() << "\n";
        return 1;
    }
    std::cout << "iconatlas: " << icons.size() << " icons, " << width << "x" << height << " -> " << png
              << "\n";
    return 0;
}
