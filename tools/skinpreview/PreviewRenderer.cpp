/*
 * Turns an object tree into analytic shapes and casts parallel rays at them to fill a square RGBA
 * picture. AddTree comes first and flattens the tree into m_primitives, each with its matrices,
 * colour and bounding sphere. Render splits the rows among threads and averages several Sample
 * calls per pixel; Sample asks Trace for the nearest surface, then again towards the light for
 * shadow. Trace moves the ray into each shape's own space, where the helpers solve for the hit.
 * Rendering only reads m_primitives, so the threads share it without locks.
 */
#include "tools/skinpreview/PreviewRenderer.h"

#include "platform/render/Renderers.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace skinpreview
{
namespace
{
constexpr double EPS = 1e-9;
// The view: half the picture's side in world units around a point at the figure's middle height.
const glm::dvec3 TARGET{0.0, 1.25, 0.0};
constexpr double HALF_EXTENT = 1.45;
constexpr double YAW_DEG = 25.0;
constexpr double PITCH_DEG = 12.0;
constexpr int SUPERSAMPLES = 4; // per side of a pixel
const glm::dvec3 LIGHT_DIR = glm::normalize(glm::dvec3(-0.45, 0.85, 0.6));

bool ShapeOf(const std::string& name, Shape& shape)
{
    static const std::pair<const char*, Shape> SHAPES[] = {
        {"sphere", Shape::Sphere},   {"cube", Shape::Cube}, {"cylinder", Shape::Cylinder},
        {"capsule", Shape::Capsule}, {"cone", Shape::Cone}, {"torus", Shape::Torus}};
    for (const auto& [n, s] : SHAPES)
        if (name == n)
        {
            shape = s;
            return true;
        }
    return false;
}

// Radius around the origin that holds the shape in its own space.
double LocalRadius(Shape shape)
{
    // Each value is the distance to the farthest point: a cube corner gives sqrt(3 · 0.5²), a
    // cylinder rim sqrt(0.5² + 1²). A value too small would make Trace drop visible parts.
    switch (shape)
    {
    case Shape::Sphere:
        return 0.5;
    case Shape::Cube:
        return std::sqrt(0.75);
    case Shape::Cylinder:
        return std::sqrt(1.25);
    case Shape::Capsule:
        return 1.0;
    case Shape::Cone:
        return std::sqrt(0.5);
    case Shape::Torus:
        return 0.5;
    }
    return 1.0;
}

// Keeps the nearest hit so far, so callers may offer hits in any order. The normal may have any
// length, since Trace normalises it.
void Consider(double t, const glm::dvec3& n, double& bestT, glm::dvec3& bestN)
{
    if (t > EPS && t < bestT)
    {
        bestT = t;
        bestN = n;
    }
}

// Solves |o + t d - c|² = r² and offers both roots, as the nearer may lie behind the origin or
// outside minY..maxY. The height limits let a capsule use just half a sphere.
void SphereAt(const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& c, double r, double& bestT,
              glm::dvec3& bestN, double minY = -1e30, double maxY = 1e30)
{
    glm::dvec3 oc = o - c;
    double a = glm::dot(d, d), b = 2.0 * glm::dot(oc, d), k = glm::dot(oc, oc) - r * r;
    double disc = b * b - 4.0 * a * k;
    if (disc < 0.0) return;
    double s = std::sqrt(disc);
    for (double t : {(-b - s) / (2.0 * a), (-b + s) / (2.0 * a)})
    {
        glm::dvec3 p = o + t * d;
        if (p.y >= minY && p.y <= maxY) Consider(t, p - c, bestT, bestN);
    }
}

// Side of the cylinder of radius r round the y axis between y0 and y1.
void Tube(const glm::dvec3& o, const glm::dvec3& d, double r, double y0, double y1, double& bestT,
          glm::dvec3& bestN)
{
    double a = d.x * d.x + d.z * d.z;
    // A ray parallel to the axis never crosses the side; only the end discs can stop it.
    if (a < EPS) return;
    double b = 2.0 * (o.x * d.x + o.z * d.z), k = o.x * o.x + o.z * o.z - r * r;
    double disc = b * b - 4.0 * a * k;
    if (disc < 0.0) return;
    double s = std::sqrt(disc);
    for (double t : {(-b - s) / (2.0 * a), (-b + s) / (2.0 * a)})
    {
        glm::dvec3 p = o + t * d;
        if (p.y >= y0 && p.y <= y1) Consider(t, {p.x, 0.0, p.z}, bestT, bestN);
    }
}

void Disc(const glm::dvec3& o, const glm::dvec3& d, double r, double y, double ny, double& bestT,
          glm::dvec3& bestN)
{
    if (std::abs(d.y) < EPS) return;
    double t = (y - o.y) / d.y;
    glm::dvec3 p = o + t * d;
    if (p.x * p.x + p.z * p.z <= r * r) Consider(t, {0.0, ny, 0.0}, bestT, bestN);
}

// Clips the ray to the box one axis at a time: tNear is the latest entry, tFar the earliest exit,
// and the box is missed once they cross. axis and sign give the outward normal of the entry face.
// From x = -2 with d.x = 1 and a box from -0.5 to 0.5, x is entered at 1.5 and left at 2.5, with
// sign -1.
bool Slab(const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& lo, const glm::dvec3& hi, double& tNear,
          double& tFar, int& axis, double& sign)
{
    tNear = -1e30;
    tFar = 1e30;
    axis = 0;
    sign = 1.0;
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(d[i]) < EPS)
        {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        double t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        double s = -1.0;
        if (t0 > t1)
        {
            std::swap(t0, t1);
            s = 1.0;
        }
        if (t0 > tNear)
        {
            tNear = t0;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    return tFar > EPS;
}

// Signed distance to the tube surface, negative inside; q is the offset from the ring in the xz
// plane. At (0.6, 0, 0) q is 0.25 and the result 0.1.
double TorusDistance(const glm::dvec3& p)
{
    double q = std::sqrt(p.x * p.x + p.z * p.z) - 0.35;
    return std::sqrt(q * q + p.y * p.y) - 0.15;
}

// Local-space hit of one shape along o + t d (t in world units, d not normalised).
bool Intersect(Shape shape, const glm::dvec3& o, const glm::dvec3& d, double& t, glm::dvec3& n)
{
    double bestT = 1e30;
    glm::dvec3 bestN{0.0};
    switch (shape)
    {
    case Shape::Sphere:
        SphereAt(o, d, {0, 0, 0}, 0.5, bestT, bestN);
        break;
    case Shape::Cube:
    {
        double tNear, tFar, sign;
        int axis;
        // Only the entry face counts, so a ray that starts inside the cube reports no hit.
        if (Slab(o, d, glm::dvec3(-0.5), glm::dvec3(0.5), tNear, tFar, axis, sign) && tNear > EPS)
        {
            glm::dvec3 normal{0.0};
            normal[axis] = sign;
            Consider(tNear, normal, bestT, bestN);
        }
        break;
    }
    case Shape::Cylinder:
        Tube(o, d, 0.5, -1.0, 1.0, bestT, bestN);
        Disc(o, d, 0.5, 1.0, 1.0, bestT, bestN);
        Disc(o, d, 0.5, -1.0, -1.0, bestT, bestN);
        break;
    case Shape::Capsule:
        Tube(o, d, 0.5, -0.5, 0.5, bestT, bestN);
        SphereAt(o, d, {0, 0.5, 0}, 0.5, bestT, bestN, 0.5);
        SphereAt(o, d, {0, -0.5, 0}, 0.5, bestT, bestN, -1e30, -0.5);
        break;
    case Shape::Cone:
    {
        // x² + z² = k (0.5 - y)² with k = 0.25, between the base and the apex.
        const double k = 0.25;
        // With the ray put into the equation, h - t d.y is the height left to the apex; collecting
        // powers of t gives a, b and c.
        double h = 0.5 - o.y;
        double a = d.x * d.x + d.z * d.z - k * d.y * d.y;
        double b = 2.0 * (o.x * d.x + o.z * d.z + k * h * d.y);
        double c = o.x * o.x + o.z * o.z - k * h * h;
        if (std::abs(a) > EPS)
        {
            double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0)
            {
                double s = std::sqrt(disc);
                for (double root : {(-b - s) / (2.0 * a), (-b + s) / (2.0 * a)})
                {
                    glm::dvec3 p = o + root * d;
                    // The equation also describes a mirrored cone above the apex, which the height
                    // test removes. The normal is half the equation's gradient.
                    if (p.y >= -0.5 && p.y <= 0.5) Consider(root, {p.x, k * (0.5 - p.y), p.z}, bestT, bestN);
                }
            }
        }
        Disc(o, d, 0.5, -0.5, -1.0, bestT, bestN);
        break;
    }
    case Shape::Torus:
    {
        double tNear, tFar, sign;
        int axis;
        if (!Slab(o, d, {-0.5, -0.15, -0.5}, {0.5, 0.15, 0.5}, tNear, tFar, axis, sign)) break;
        // The surface is at least dist away, so a step that long cannot jump through it. dist is a
        // local length while s counts multiples of d, hence the division: with |d| = 2, a distance
        // of 0.3 advances s by 0.15.
        const double speed = glm::length(d);
        double s = std::max(tNear, 0.0);
        for (int i = 0; i < 256 && s <= tFar; ++i)
        {
            glm::dvec3 p = o + s * d;
            double dist = TorusDistance(p);
            if (dist < 1e-7)
            {
                // The normal points away from the nearest point of the ring: at x = 0.5, z = 0, f
                // is 0.3. The floor on rho avoids dividing by zero on the axis.
                double rho = std::max(std::sqrt(p.x * p.x + p.z * p.z), EPS);
                double f = 1.0 - 0.35 / rho;
                Consider(std::max(s, 2.0 * EPS), {p.x * f, p.y, p.z * f}, bestT, bestN);
                break;
            }
            s += dist / speed;
        }
        break;
    }
    }
    if (bestT >= 1e30) return false;
    t = bestT;
    n = bestN;
    return true;
}

double Smoothstep(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
} // namespace

void PreviewRenderer::AddTree(const sq::SceneObject& root, sq::Resources& resources,
                              std::vector<std::string>& skipped)
{
    // An inactive object hides its whole branch, while a disabled or missing renderer hides just
    // the object and its children are still visited.
    if (!root.ActiveInHierarchy()) return;
    auto* filter = root.GetComponent<sq::MeshFilter>();
    auto* renderer = root.GetComponent<sq::MeshRenderer>();
    if (filter && renderer && renderer->Enabled())
    {
        Primitive p;
        p.path = root.Path();
        if (!ShapeOf(filter->shape, p.shape))
            skipped.push_back(p.path + " (" + (filter->shape.empty() ? "a procedural mesh" : filter->shape) +
                              ")");
        else
        {
            sq::Color c = renderer->color;
            if (!renderer->materialPaths.empty())
                if (const auto* m = resources.LoadAsset<sq::Material>(renderer->materialPaths.front()))
                    c = m->color;
            p.color = {c.r, c.g, c.b};
            glm::dmat4 localToWorld(root.transform.LocalToWorld());
            p.worldToLocal = glm::inverse(localToWorld);
            // Normals need the inverse transpose: under uneven scaling the plain matrix would tilt
            // them off the surface.
            p.normalToWorld = glm::transpose(glm::dmat3(p.worldToLocal));
            p.boundCenter = glm::dvec3(localToWorld[3]);
            // The longest axis scales the bound: a sphere scaled by (1, 3, 1) gets 0.5 · 3 = 1.5.
            double stretch =
                std::max({glm::length(glm::dvec3(localToWorld[0])), glm::length(glm::dvec3(localToWorld[1])),
                          glm::length(glm::dvec3(localToWorld[2]))});
            p.boundRadius = LocalRadius(p.shape) * stretch;
            m_primitives.push_back(p);
        }
    }
    for (sq::Transform* child : root.transform.Children())
        AddTree(*child->Owner(), resources, skipped);
}

// direction must have length 1, as the bounding test leaves out its square. hit.normal and
// hit.primitive are set only when this returns true; primitive points into m_primitives and goes
// stale if that vector reallocates.
bool PreviewRenderer::Trace(const glm::dvec3& origin, const glm::dvec3& direction, Hit& hit,
                            double maxT) const
{
    bool any = false;
    hit.t = maxT;
    for (const Primitive& p : m_primitives)
    {
        // Cheap rejection with the bounding sphere first.
        glm::dvec3 oc = origin - p.boundCenter;
        double b = glm::dot(oc, direction);
        double c = glm::dot(oc, oc) - p.boundRadius * p.boundRadius;
        if (c > 0.0 && b > 0.0) continue;
        if (b * b - c < 0.0) continue;
        glm::dvec3 o = glm::dvec3(p.worldToLocal * glm::dvec4(origin, 1.0));
        // Not normalised, so that t measures the same in local and world space and hits on
        // different primitives can be compared.
        glm::dvec3 d = glm::dmat3(p.worldToLocal) * direction;
        double t;
        glm::dvec3 n;
        if (Intersect(p.shape, o, d, t, n) && t < hit.t)
        {
            hit.t = t;
            hit.normal = glm::normalize(p.normalToWorld * n);
            hit.primitive = &p;
            any = true;
        }
    }
    return any;
}

glm::dvec4 PreviewRenderer::Sample(const glm::dvec3& origin, const glm::dvec3& direction) const
{
    Hit hit;
    if (Trace(origin, direction, hit, 1e30))
    {
        glm::dvec3 n = hit.normal;
        if (glm::dot(n, direction) > 0.0) n = -n;
        glm::dvec3 p = origin + hit.t * direction;
        Hit blocker;
        // Starts a little off the surface, or the point could shadow itself.
        bool lit = !Trace(p + n * 1e-5, LIGHT_DIR, blocker, 1e30);
        double diffuse = std::max(glm::dot(n, LIGHT_DIR), 0.0) * (lit ? 1.0 : 0.25);
        glm::dvec3 view = -direction;
        double specular =
            lit ? std::pow(std::max(glm::dot(n, glm::normalize(LIGHT_DIR + view)), 0.0), 40.0) : 0.0;
        double rim = std::pow(1.0 - std::max(glm::dot(n, view), 0.0), 3.0);
        // Facing the light head-on, the base colour is scaled by 1.04 when lit and by 0.575 in
        // shadow, where a quarter of the diffuse remains.
        glm::dvec3 c =
            hit.primitive->color * (0.42 + 0.62 * diffuse) + glm::dvec3(0.3 * specular + 0.12 * rim);
        return {glm::clamp(c, 0.0, 1.0), 1.0};
    }
    // A soft shadow on the ground under the feet.
    if (direction.y < -EPS)
    {
        // Where the ray meets y = 0. The shadow is an ellipse with half-axes 0.8 and 0.55, at full
        // strength up to r = 0.45 and gone at 1. At x = 0.58, z = 0, r is 0.725 and a is 0.15.
        double t = -origin.y / direction.y;
        glm::dvec3 g = origin + t * direction;
        double r = std::sqrt((g.x / 0.8) * (g.x / 0.8) + (g.z / 0.55) * (g.z / 0.55));
        double a = 0.3 * (1.0 - Smoothstep(0.45, 1.0, r));
        if (a > 0.0) return {0.0, 0.0, 0.0, a};
    }
    return {0.0, 0.0, 0.0, 0.0};
}

Image PreviewRenderer::Render(int size, int threads) const
{
    const double yaw = glm::radians(YAW_DEG), pitch = glm::radians(PITCH_DEG);
    const glm::dvec3 toCamera{std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                              std::cos(yaw) * std::cos(pitch)};
    const glm::dvec3 forward = -toCamera;
    // Left-handed: the screen's right is up × forward.
    const glm::dvec3 right = glm::normalize(glm::cross(glm::dvec3(0, 1, 0), forward));
    const glm::dvec3 up = glm::cross(forward, right);
    // All rays run parallel to forward, so the distance of 20 does not change the figure's size.
    const glm::dvec3 eye = TARGET + toCamera * 20.0;

    Image image;
    image.width = image.height = size;
    image.rgba.assign(size_t(size) * size_t(size) * 4, 0);
    auto renderRows = [&](int first, int step)
    {
        for (int y = first; y < size; y += step)
            for (int x = 0; x < size; ++x)
            {
                glm::dvec4 sum{0.0}; // premultiplied
                for (int sy = 0; sy < SUPERSAMPLES; ++sy)
                    for (int sx = 0; sx < SUPERSAMPLES; ++sx)
                    {
                        double u = ((x + (sx + 0.5) / SUPERSAMPLES) / size * 2.0 - 1.0) * HALF_EXTENT;
                        double v = (1.0 - (y + (sy + 0.5) / SUPERSAMPLES) / size * 2.0) * HALF_EXTENT;
                        glm::dvec4 s = Sample(eye + right * u + up * v, forward);
                        sum += glm::dvec4(glm::dvec3(s) * s.a, s.a);
                    }
                sum /= double(SUPERSAMPLES * SUPERSAMPLES);
                uint8_t* out = &image.rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
                // Weighting by alpha keeps clear samples from darkening the edges. With 8 of 16
                // samples on pure red, the averages are red 0.5 and alpha 0.5, and the division
                // gives back full red.
                glm::dvec3 straight = sum.a > 0.0 ? glm::dvec3(sum) / sum.a : glm::dvec3(0.0);
                for (int i = 0; i < 3; ++i)
                    out[i] = uint8_t(std::lround(std::clamp(straight[i], 0.0, 1.0) * 255.0));
                out[3] = uint8_t(std::lround(std::clamp(sum.a, 0.0, 1.0) * 255.0));
            }
    };
    threads = std::clamp(threads, 1, 64);
    // With 4 threads, worker 1 takes rows 1, 5, 9 and so on, the calling thread rows 0, 4, 8. No
    // two write the same pixel, and all workers are joined before image is returned.
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back(renderRows, i, threads);
    renderRows(0, threads);
    for (auto& w : workers)
        w.join();
    return image;
}
} // namespace skinpreview
