/*
 * Generates the built-in meshes in code and hands out shared pointers to them by name. Each shape
 * function fills a Builder with vertices, joins them by index and ends with Finish, which moves
 * the mesh out, so a Builder serves one shape. Round shapes describe a profile that Revolve turns
 * round y, and flat ends come from Disc. Winding is settled in Triangle from the normals, so the
 * shape code may list corners in either order. Two static tables hold the results, and CoarseShape
 * finds its entry by comparing addresses with those BuiltinShape returns.
 */
#include "platform/render/Shapes.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace sq
{
namespace
{
constexpr float PI = 3.14159265358979f;

struct Builder
{
    Mesh mesh;
    std::vector<uint32_t> indices;

    // Appends to three parallel arrays, so that the returned index fits all of them. A zero normal
    // is stored as it is, because normalising it would divide by zero.
    uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv = {0.0f, 0.0f})
    {
        mesh.vertices.push_back(p);
        mesh.normals.push_back(glm::length(n) > 0.0f ? glm::normalize(n) : n);
        mesh.uv.push_back(uv);
        return static_cast<uint32_t>(mesh.vertices.size() - 1);
    }
    // Winds the triangle so that its face agrees with its vertex normals (front = outside).
    void Triangle(uint32_t a, uint32_t b, uint32_t c)
    {
        const auto& v = mesh.vertices;
        const auto& n = mesh.normals;
        Vector3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        // Plane's first triangle has edges (10, 0, 0) and (10, 0, 10), whose cross product is (0,
        // -100, 0). Against three normals of (0, 1, 0) the dot product is -300, so b and c change
        // places.
        if (glm::dot(face, n[a] + n[b] + n[c]) < 0.0f) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // The corners must go round the outline, since the quad is split along the diagonal from a to
    // c.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    Mesh Finish()
    {
        mesh.SetSubMeshCount(1);
        mesh.SetTriangles(std::move(indices), 0);
        mesh.RecalculateBounds();
        return std::move(mesh);
    }
};

// A surface of revolution round y from a profile of (radius, y, normal radius, normal y) rows.
struct ProfilePoint
{
    float radius, y, nr, ny;
};

// Needs at least two rows, as v divides by rows - 1, and a positive segment count. Each row gets
// segments + 1 vertices: the last repeats the first position with u = 1 instead of 0, so that the
// texture does not run backwards across the seam.
void Revolve(Builder& b, const std::vector<ProfilePoint>& profile, int segments)
{
    uint32_t first = static_cast<uint32_t>(b.mesh.vertices.size());
    int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            float a = 2.0f * PI * s / segments;
            float cs = std::cos(a), sn = std::sin(a);
            const ProfilePoint& p = profile[r];
            b.Vertex({p.radius * cs, p.y, p.radius * sn}, {p.nr * cs, p.ny, p.nr * sn},
                     {static_cast<float>(s) / segments, static_cast<float>(r) / (rows - 1)});
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // With 24 segments a row is 25 vertices, so row 1, column 2 gives i0 = first + 27, i1
            // = first + 28, i2 = first + 52 and i3 = first + 53.
            uint32_t i0 = first + r * (segments + 1) + s;
            uint32_t i1 = i0 + 1, i2 = i0 + segments + 1, i3 = i2 + 1;
            // Rows of zero radius (poles) give degenerate halves; skip them.
            if (profile[r].radius > 0.0f) b.Triangle(i0, i1, i3);
            if (profile[r + 1].radius > 0.0f) b.Triangle(i0, i3, i2);
        }
}

// The sign of ny decides which way the disc faces, through Triangle. The rim vertices keep the
// default uv of (0, 0); the centre alone has its own.
void Disc(Builder& b, float y, float radius, float ny, int segments)
{
    uint32_t centre = b.Vertex({0.0f, y, 0.0f}, {0.0f, ny, 0.0f}, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.mesh.vertices.size());
    for (int s = 0; s <= segments; ++s)
    {
        float a = 2.0f * PI * s / segments;
        b.Vertex({radius * std::cos(a), y, radius * std::sin(a)}, {0.0f, ny, 0.0f});
    }
    for (int s = 0; s < segments; ++s)
        b.Triangle(centre, first + s, first + s + 1);
}

Mesh Sphere(int rings, int segments)
{
    Builder b;
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r)
    {
        float phi = -PI / 2 + PI * r / rings;
        float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({0.5f * c, 0.5f * s, c, s});
    }
    // The float cosine at the poles is not exactly 0. Setting the radius puts a pole's columns on
    // one point and gives Revolve's radius tests an exact value.
    profile.front().radius = profile.back().radius = 0.0f;
    Revolve(b, profile, segments);
    return b.Finish();
}

// Two half spheres of cap + 1 rows each, centred at y -0.5 and 0.5. The equator is there twice,
// and the strip Revolve lays between those two rows is the straight side.
Mesh Capsule(int cap, int segments)
{
    Builder b;
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= cap; ++r)
    {
        float phi = -PI / 2 + (PI / 2) * r / cap;
        profile.push_back({0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    for (int r = 0; r <= cap; ++r)
    {
        float phi = (PI / 2) * r / cap;
        profile.push_back({0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    profile.front().radius = profile.back().radius = 0.0f;
    Revolve(b, profile, segments);
    return b.Finish();
}

Mesh Cylinder()
{
    Builder b;
    Revolve(b, {{0.5f, -1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f}}, 24);
    // The caps have rim vertices of their own: sharing the side's would blend the two normals and
    // round off the edge.
    Disc(b, 1.0f, 0.5f, 1.0f, 24);
    Disc(b, -1.0f, 0.5f, -1.0f, 24);
    return b.Finish();
}

Mesh Cone()
{
    Builder b;
    // The side normal leans up by the slope: radius 0.5 over height 1.
    float nr = 1.0f / std::sqrt(1.25f), ny = 0.5f / std::sqrt(1.25f);
    // The apex row has radius 0 but still one vertex per column, so each side triangle keeps a
    // normal that points its own way.
    Revolve(b, {{0.5f, -0.5f, nr, ny}, {0.0f, 0.5f, nr, ny}}, 24);
    Disc(b, -0.5f, 0.5f, -1.0f, 24);
    return b.Finish();
}

Mesh Torus(int rings, int tube)
{
    Builder b;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= tube; ++j)
        {
            float u = 2.0f * PI * i / rings, v = 2.0f * PI * j / tube;
            Vector3 centre(0.35f * std::cos(u), 0.0f, 0.35f * std::sin(u));
            Vector3 n(std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u));
            b.Vertex(centre + 0.15f * n, n);
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < tube; ++j)
        {
            // The builder starts empty, so indices count from 0. With tube = 12 a ring is 13
            // vertices: i = 1, j = 0 gives a = 13 and c = 26.
            uint32_t a = i * (tube + 1) + j, c = (i + 1) * (tube + 1) + j;
            b.Quad(a, a + 1, c + 1, c);
        }
    return b.Finish();
}

Mesh Cube()
{
    Builder b;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            Vector3 n(0.0f);
            n[axis] = sign;
            Vector3 u(0.0f), v(0.0f);
            // The next two axes in turn span the face: axis 2 takes u along x and v along y.
            // Opposite faces share u and v, and Triangle flips the one that would wind inwards.
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f;
            Vector3 c = n * 0.5f;
            uint32_t i0 = b.Vertex(c - u - v, n, {0, 0}), i1 = b.Vertex(c + u - v, n, {1, 0});
            uint32_t i2 = b.Vertex(c + u + v, n, {1, 1}), i3 = b.Vertex(c - u + v, n, {0, 1});
            b.Quad(i0, i1, i2, i3);
        }
    return b.Finish();
}

Mesh Plane()
{
    Builder b;
    Vector3 n(0.0f, 1.0f, 0.0f);
    uint32_t i0 = b.Vertex({-5, 0, -5}, n, {0, 0}), i1 = b.Vertex({5, 0, -5}, n, {1, 0});
    uint32_t i2 = b.Vertex({5, 0, 5}, n, {1, 1}), i3 = b.Vertex({-5, 0, 5}, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
    return b.Finish();
}

Mesh QuadShape()
{
    Builder b;
    Vector3 n(0.0f, 0.0f, -1.0f);
    uint32_t i0 = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0}), i1 = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t i2 = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1}), i3 = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
    return b.Finish();
}
} // namespace

namespace
{
struct Shape
{
    std::string_view name;
    Mesh mesh;
};
using ShapeTable = std::array<Shape, 8>;

// The table size must follow this list: a missing entry would leave an empty name with an empty
// mesh, and an extra one does not compile.
ShapeTable BuildShapes()
{
    return {{{"sphere", Sphere(16, 24)},
             {"cube", Cube()},
             {"capsule", Capsule(8, 20)},
             {"cylinder", Cylinder()},
             {"cone", Cone()},
             {"torus", Torus(24, 12)},
             {"plane", Plane()},
             {"quad", QuadShape()}}};
}

// The round shapes again with about half the rows and columns (columns in fours, so that the
// outline still reaches the documented size on both sides).
using CoarseTable = std::array<Shape, 3>;

// The sphere drops from 720 triangles (16 * 24 * 2, less 48 at the poles) to 168. Each name here
// must also be in the full table, or CoarseShape could not match it.
CoarseTable BuildCoarseShapes()
{
    return {{{"sphere", Sphere(8, 12)}, {"capsule", Capsule(4, 12)}, {"torus", Torus(12, 8)}}};
}
} // namespace

const Mesh* CoarseShape(const Mesh* shape)
{
    // Built at the first lookup, as the full shapes are, and read-only after.
    static const CoarseTable COARSE_SHAPES = BuildCoarseShapes();
    // The address decides, not the content: a copy of a built-in mesh gets null, and so does a
    // null pointer, since these names have full shapes.
    for (const Shape& coarse : COARSE_SHAPES)
        if (shape == BuiltinShape(coarse.name)) return &coarse.mesh;
    return nullptr;
}

const Mesh* BuiltinShape(std::string_view name)
{
    // Built whole at the first lookup, which only drawing makes (headless runs and the tools never
    // do), and never changed after: every thread reads the same meshes and no lookup ever writes.
    static const ShapeTable SHAPES = BuildShapes();
    for (const Shape& shape : SHAPES)
        if (shape.name == name) return &shape.mesh;
    return nullptr;
}
} // namespace sq
