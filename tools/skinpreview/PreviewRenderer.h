#pragma once
// A small ray tracer for skin previews: it draws the built-in shapes of the mesh filters in an
// object tree, seen from the front and a little from the right and above, with one light, hard
// shadows and a soft ground shadow, on a transparent background. Every sample is computed the same
// way on every run, so the pictures can be rebuilt and compared.
//
// Built-in shapes in their own space: "sphere" diameter 1; "cube" side 1; "cylinder" radius 0.5 from
// y -1 to 1; "capsule" radius 0.5, 2 high; "cone" base radius 0.5 at y -0.5, apex at y 0.5; "torus"
// round the y axis, ring radius 0.35, tube radius 0.15. Other shapes are not drawn.

#include "platform/math/Math.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace sq
{
class SceneObject;
class Resources;
} // namespace sq

namespace skinpreview
{
enum class Shape
{
    Sphere,
    Cube,
    Cylinder,
    Capsule,
    Cone,
    Torus
};

struct Primitive
{
    Shape shape = Shape::Sphere;
    glm::dmat4 worldToLocal{1.0};
    glm::dmat3 normalToWorld{1.0};
    glm::dvec3 boundCenter{0.0};
    double boundRadius = 0.0;
    glm::dvec3 color{1.0};
    std::string path; // for messages
};

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // straight alpha, rows from the top
};

class PreviewRenderer
{
public:
    // Collects the drawable objects of an active tree; skipped shapes are named in `skipped`.
    void AddTree(const sq::SceneObject& root, sq::Resources& resources, std::vector<std::string>& skipped);
    const std::vector<Primitive>& Primitives() const { return m_primitives; }
    // Square picture of `size` pixels; `threads` only changes the speed.
    Image Render(int size, int threads) const;

private:
    struct Hit
    {
        double t;
        glm::dvec3 normal;
        const Primitive* primitive;
    };
    bool Trace(const glm::dvec3& origin, const glm::dvec3& direction, Hit& hit, double maxT) const;
    glm::dvec4 Sample(const glm::dvec3& origin, const glm::dvec3& direction) const;

    std::vector<Primitive> m_primitives;
};
} // namespace skinpreview
