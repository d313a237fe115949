#include "platform/render/gl/UiCollect.h"

#include "platform/render/Font.h"
#include "platform/render/Mesh.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderers.h"
#include "platform/render/Shapes.h"
#include "platform/render/gl/RenderAssets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIIcons.h"
#include "platform/ui/UIModel.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "platform/ui/UITextLayout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace sq
{
namespace
{
const Color MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
// How much darker a held button draws.
constexpr float PRESSED_SHADE = 0.88f;

// What a run of UI vertices is drawn with; a change of any of it is a new draw.
struct RunKey
{
    TextureRef texture;
    UiShade shade = UiShade::Flat;
    Rect clip;
    bool operator==(const RunKey&) const = default;
};

bool Overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rect Union(const Rect& a, const Rect& b)
{
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
} // namespace

// Where a run draws, as a few boxes: one box round a grid's cells would cover the gaps between
// them too, and stop the next row from joining.
struct UiCollector::RunArea
{
    static constexpr int MAX_BOXES = 6;
    Rect boxes[MAX_BOXES];
    int count = 0;

    bool Overlaps(const Rect& r) const
    {
        for (int i = 0; i < count; ++i)
            if (Overlap(boxes[i], r)) return true;
        return false;
    }
    void Add(const Rect& r)
    {
        if (count < MAX_BOXES)
        {
            boxes[count++] = r;
            return;
        }
        // Full: into the box it grows least.
        int best = 0;
        float bestGrowth = 1e30f;
        for (int i = 0; i < count; ++i)
        {
            Rect u = Union(boxes[i], r);
            float growth = u.width * u.height - boxes[i].width * boxes[i].height;
            if (growth < bestGrowth) best = i, bestGrowth = growth;
        }
        boxes[best] = Union(boxes[best], r);
    }
};

namespace
{
// A rounded rectangle is cut into a flat inside and rims that run the distance field only from this
// many pixels of area: llvmpipe sets up and bins each triangle at a cost of about a microsecond and
// rasterises thin rims in whole 4x4 blocks, so for a button or a chest's lid the twenty-odd triangles
// of the cut cost more than the field over the whole quad (the chest room: 892 triangles of rims).
constexpr float CUT_FROM_PIXELS = 128.0f * 128.0f;
// A UI model's round part whose bounding radius is under this many pixels draws its coarse shape.
// A skin shown large keeps its head and body full.
constexpr float COARSE_PART_PIXELS = 32.0f;

// How a quad without a shape is shaded: a flat colour that hides what is under it needs no blending.
UiShade Plain(const TextureRef& texture, const Color& c)
{
    if (texture.kind != TextureRef::Kind::White) return UiShade::Textured;
    return c.a >= 1.0f ? UiShade::Opaque : UiShade::Flat;
}
} // namespace

// Consecutive vertices of one key, in the order the widgets draw them, with the screen box they cover.
struct UiCollector::Group
{
    RunKey key;
    size_t first = 0, count = 0;
    Rect bounds;
    int model = -1;
    size_t run = 0;
};

namespace
{
// Where the widgets' triangles go while they are collected: groups of one key, later sorted into
// as few runs as the draw order allows.
struct GroupSink
{
    std::vector<UiVertex>& vertices;
    std::vector<UiCollector::Group>& groups;
    RunKey key;
    size_t first = 0;

    void Use(const TextureRef& texture, UiShade shade, const Rect& clip)
    {
        RunKey next{texture, shade, clip};
        if (next == key) return;
        Close();
        key = next;
    }
    void Close()
    {
        if (vertices.size() > first)
        {
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (size_t i = first; i < vertices.size(); ++i)
            {
                x0 = std::min(x0, vertices[i].x), y0 = std::min(y0, vertices[i].y);
                x1 = std::max(x1, vertices[i].x), y1 = std::max(y1, vertices[i].y);
            }
            Rect box{x0, y0, x1 - x0, y1 - y0};
            groups.push_back({key, first, vertices.size() - first, box, -1, 0});
        }
        first = vertices.size();
    }
    void Model(int index, const Rect& area)
    {
        Close();
        groups.push_back({key, vertices.size(), 0, area, index, 0});
    }
};

// The part of the screen the object may draw in: inside every scroll view's viewport above it.
Rect ClipOf(SceneObject& object, int width, int height)
{
    Rect clip{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    for (Transform* t = object.transform.Parent(); t; t = t->Parent())
        if (UIScrollView* view = t->Owner()->GetComponent<UIScrollView>())
        {
            UIRect* viewport = view->viewport ? view->viewport.Get() : t->Owner()->GetComponent<UIRect>();
            if (!viewport || viewport->Object() == &object) continue;
            Rect r = viewport->ScreenRect();
            float x0 = std::max(clip.x, r.x), y0 = std::max(clip.y, r.y);
            float x1 = std::min(clip.x + clip.width, r.x + r.width),
                  y1 = std::min(clip.y + clip.height, r.y + r.height);
            clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
    return clip;
}

// A control that cannot be used now reads as greyed out: most of its colour drained, half see-through.
Color Disabled(const Color& c)
{
    float grey = c.r * 0.3f + c.g * 0.59f + c.b * 0.11f;
    auto drain = [grey](float v) { return (v + (grey - v) * 0.7f) * 0.9f; };
    return {drain(c.r), drain(c.g), drain(c.b), c.a * 0.55f};
}

// Everything one widget's quads need to know about where they land.
struct Placement
{
    const Matrix4x4* m;
    bool pressed = false;
    Vector2 pressCentre{0.0f};
    float pressScale = 1.0f;

    Vector2 Screen(float x, float y) const
    {
        Vector3 w = TransformPoint(*m, {x, y, 0.0f});
        Vector2 p{w.x, w.y};
        if (pressed) p = pressCentre + (p - pressCentre) * pressScale;
        return p;
    }
    // Local rectangles stay rectangles on the screen: no turn or shear.
    bool AxisAligned() const { return (*m)[0][1] == 0.0f && (*m)[1][0] == 0.0f; }
    // Local units in one screen pixel, the smaller way.
    float UnitsPerPixel() const
    {
        float sx = std::hypot((*m)[0][0], (*m)[0][1]), sy = std::hypot((*m)[1][0], (*m)[1][1]);
        float scale = std::min(sx, sy) * (pressed ? pressScale : 1.0f);
        return scale > 1e-6f ? 1.0f / scale : 1.0f;
    }
};

// The corners of a quad and what it samples there, to cut it into pieces that sample the same.
struct QuadFrame
{
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    float U(float x) const { return x1 > x0 ? u0 + (u1 - u0) * (x - x0) / (x1 - x0) : u0; }
    float V(float y) const { return y1 > y0 ? v0 + (v1 - v0) * (y - y0) / (y1 - y0) : v0; }
};

class UiBuilder
{
public:
    UiBuilder(std::vector<UiVertex>& out, GroupSink& sink) : m_out(out), m_sink(sink) {}

    // A quad of the rectangle (x0, y0)-(x1, y1) in local units; `shape` is the rounded rectangle it
    // is cut to (null: none) and `grow` how far the quad reaches past the rectangle.
    void Quad(const Placement& at, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, const Color& c, const Rect* shape = nullptr, float radius = 0.0f, float soft = 0.0f,
              float grow = 0.0f)
    {
        x0 -= grow, y0 -= grow, x1 += grow, y1 += grow;
        Vector2 centre = shape ? shape->Center() : Vector2{0.0f};
        Vector2 half = shape ? shape->Size() * 0.5f : Vector2{0.0f};
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        for (int k : {0, 1, 2, 0, 2, 3})
        {
            Vector2 p = at.Screen(xs[k], ys[k]);
            m_out.push_back({p.x, p.y, us[k], vs[k], c.r, c.g, c.b, c.a, xs[k] - centre.x, ys[k] - centre.y,
                             half.x, half.y, radius, soft});
        }
    }
    // A glyph with its outline in one quad: the shader widens the glyph's coverage by `texels`
    // (`uvWidth` in atlas units) in the outline's colour, carried where a shape would be.
    void OutlinedGlyph(const Placement& at, const GlyphQuad& q, float width, float texels, float uvWidth,
                       const Color& fill, const Color& outline)
    {
        float x0 = q.x0 - width, y0 = q.y0 - width, x1 = q.x1 + width, y1 = q.y1 + width;
        float u0 = q.u0 - uvWidth, u1 = q.u1 + uvWidth, vBottom = q.v1 + uvWidth, vTop = q.v0 - uvWidth;
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {vBottom, vBottom, vTop, vTop};
        for (int k : {0, 1, 2, 0, 2, 3})
        {
            Vector2 p = at.Screen(xs[k], ys[k]);
            m_out.push_back({p.x, p.y, us[k], vs[k], fill.r, fill.g, fill.b, fill.a, outline.r, outline.g,
                             0.0f, outline.b, outline.a, texels});
        }
    }

    // The rounded rectangle `r` of one colour, its quad grown by `grow` (for the anti-aliasing or the
    // blur), sampling `texture` over `frame`. Only the corners and the strips along the edges, where
    // the coverage falls off, run the distance field (`edge`); the inside, whole, is drawn flat.
    // `hole` (when it has area) is a part that something opaque drawn next covers: nothing is drawn
    // there, so a software rasteriser does not shade pixels nobody sees.
    void Rounded(const Placement& at, const Rect& r, float radius, float soft, const Color& c,
                 const Rect& clip, const Rect& hole, const TextureRef& texture, const QuadFrame& frame,
                 float grow)
    {
        if (!r.HasArea() || c.a <= 0.0f) return;
        const bool textured = texture.kind != TextureRef::Kind::White;
        const UiShade edge = soft > 0.0f ? UiShade::Soft : textured ? UiShade::TexturedShape : UiShade::Shape;
        const UiShade inside = Plain(texture, c);
        // What the edge shaders read in the blur's place: the blur, or the units in one pixel for the
        // anti-aliasing (a screen-space derivative per pixel would cost more).
        const float fall = soft > 0.0f ? soft : at.UnitsPerPixel();
        const float qx0 = r.x - grow, qy0 = r.y - grow, qx1 = r.x + r.width + grow,
                    qy1 = r.y + r.height + grow;
        if (!at.AxisAligned())
        {
            // A turned rectangle would crack along the cuts: one quad, the field everywhere.
            m_sink.Use(texture, edge, clip);
            Piece(at, qx0, qy0, qx1, qy1, c, r, radius, fall, frame, {});
            return;
        }
        const float pixelArea = r.width * r.height / (at.UnitsPerPixel() * at.UnitsPerPixel());
        if (pixelArea < CUT_FROM_PIXELS)
        {
            // Small: the rasteriser's cost per triangle outweighs running the field over the inside.
            m_sink.Use(texture, edge, clip);
            Piece(at, qx0, qy0, qx1, qy1, c, r, radius, fall, frame, hole);
            return;
        }
        // Past `m` inside an edge the coverage is whole (half a pixel of anti-aliasing, or the blur);
        // past `k` the corner's curve is behind too.
        const float m = fall;
        const float kx = std::min(std::max(radius, m), r.width * 0.5f),
                    ky = std::min(std::max(radius, m), r.height * 0.5f);
        const float mx = std::min(m, kx), my = std::min(m, ky);
        const float ax = r.x + kx, bx = r.x + r.width - kx, ay = r.y + ky, by = r.y + r.height - ky;
        m_sink.Use(texture, edge, clip);
        Piece(at, qx0, qy0, ax, ay, c, r, radius, fall, frame, hole); // corners
        Piece(at, bx, qy0, qx1, ay, c, r, radius, fall, frame, hole);
        Piece(at, qx0, by, ax, qy1, c, r, radius, fall, frame, hole);
        Piece(at, bx, by, qx1, qy1, c, r, radius, fall, frame, hole);
        Piece(at, ax, qy0, bx, r.y + my, c, r, radius, fall, frame, hole); // edge strips
        Piece(at, ax, r.y + r.height - my, bx, qy1, c, r, radius, fall, frame, hole);
        Piece(at, qx0, ay, r.x + mx, by, c, r, radius, fall, frame, hole);
        Piece(at, r.x + r.width - mx, ay, qx1, by, c, r, radius, fall, frame, hole);
        m_sink.Use(texture, inside, clip);
        Piece(at, r.x + mx, ay, r.x + r.width - mx, by, c, r, 0.0f, 0.0f, frame, hole); // middle band
        Piece(at, ax, r.y + my, bx, ay, c, r, 0.0f, 0.0f, frame, hole);
        Piece(at, ax, by, bx, r.y + r.height - my, c, r, 0.0f, 0.0f, frame, hole);
    }

private:
    // The part (x0, y0)-(x1, y1) of a quad, less `hole`: up to four quads round it.
    void Piece(const Placement& at, float x0, float y0, float x1, float y1, const Color& c, const Rect& shape,
               float radius, float soft, const QuadFrame& f, const Rect& hole)
    {
        if (x1 <= x0 || y1 <= y0) return;
        float hx0 = std::max(hole.x, x0), hy0 = std::max(hole.y, y0);
        float hx1 = std::min(hole.x + hole.width, x1), hy1 = std::min(hole.y + hole.height, y1);
        if (!hole.HasArea() || hx1 <= hx0 || hy1 <= hy0)
        {
            Quad(at, x0, y0, x1, y1, f.U(x0), f.V(y0), f.U(x1), f.V(y1), c, &shape, radius, soft);
            return;
        }
        Piece(at, x0, hy1, x1, y1, c, shape, radius, soft, f, {});   // above
        Piece(at, x0, y0, x1, hy0, c, shape, radius, soft, f, {});   // below
        Piece(at, x0, hy0, hx0, hy1, c, shape, radius, soft, f, {}); // left
        Piece(at, hx1, hy0, x1, hy1, c, shape, radius, soft, f, {}); // right
    }

    std::vector<UiVertex>& m_out;
    GroupSink& m_sink;
};

Rect Inset(const Rect& r, float by)
{
    Rect out{r.x + by, r.y + by, r.width - 2.0f * by, r.height - 2.0f * by};
    return out.HasArea() ? out : Rect{};
}

// Whether the local rectangle `r` reaches over the whole `width` x `height` window, unclipped.
bool CoversWindow(const Placement& at, const Rect& r, const Rect& clip, int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (!at.AxisAligned() || !(clip == Rect{0.0f, 0.0f, w, h})) return false;
    Vector2 a = at.Screen(r.x, r.y), b = at.Screen(r.x + r.width, r.y + r.height);
    return std::min(a.x, b.x) <= 0.0f && std::min(a.y, b.y) <= 0.0f && std::max(a.x, b.x) >= w &&
           std::max(a.y, b.y) >= h;
}

float ClampRadius(float radius, const Rect& r)
{
    return std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f);
}

// The largest rectangle a rounded rectangle covers whole, `margin` in from its edges: the band
// between the top and bottom corners or the one between the left and right ones.
Rect Interior(const Rect& r, float radius, float margin)
{
    float k = std::max(radius, margin);
    Rect across = Inset(r, margin);
    across = {across.x, r.y + k, across.width, r.height - 2.0f * k};
    Rect down = Inset(r, margin);
    down = {r.x + k, down.y, r.width - 2.0f * k, down.height};
    if (!across.HasArea()) across = {};
    if (!down.HasArea()) down = {};
    return across.width * across.height >= down.width * down.height ? across : down;
}

// The model's meshes lit and fitted into its rectangle, for the UI pass to draw with depth.
// The batches of the last frame keep their instance lists' storage: a model that draws the same
// meshes again allocates nothing.
void CollectModel(World& world, UIModel& model, const Rect& screen, float alpha, UiModelDraw& out,
                  std::vector<MeshRenderer*>& renderers, std::vector<UiCollector::Part>& parts)
{
    out.viewport = screen;
    CameraLists& cam = out.camera;
    for (MeshBatch& b : cam.opaque)
        b.instances.clear();
    cam.transparent.clear();
    cam.shadows.clear();
    cam.particles.clear();
    cam.text.clear();
    cam.textRuns.clear();
    SceneObject& root = *model.Object();
    const Matrix4x4 toModel = glm::inverse(root.transform.LocalToWorld());
    renderers.clear();
    root.GetComponentsInChildren(renderers);
    parts.clear();
    Vector3 lo{1e30f}, hi{-1e30f};
    for (MeshRenderer* r : renderers)
    {
        if (!r->IsActiveAndEnabled()) continue;
        MeshFilter* filter = r->Object()->GetComponent<MeshFilter>();
        if (!filter) continue;
        const Mesh* mesh = filter->sharedMesh ? filter->sharedMesh.get() : BuiltinShape(filter->shape);
        if (!mesh || mesh->VertexCount() == 0) continue;
        Matrix4x4 pose = toModel * r->Object()->transform.LocalToWorld();
        const Vector3 c = mesh->bounds.center, e = mesh->bounds.extents;
        for (int k = 0; k < 8; ++k)
        {
            Vector3 corner{c.x + (k & 1 ? e.x : -e.x), c.y + (k & 2 ? e.y : -e.y),
                           c.z + (k & 4 ? e.z : -e.z)};
            Vector3 p = TransformPoint(pose, corner);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        parts.push_back({mesh, filter->sharedMesh, pose, r});
    }
    if (parts.empty())
    {
        cam.opaque.clear();
        return;
    }
    Vector3 centre = (lo + hi) * 0.5f;
    // The sphere round the box: the model never leaves its rectangle whichever way it turns.
    float radius = std::max(glm::length(hi - lo) * 0.5f, 1e-4f);
    float pixels = model.fill * std::min(screen.width, screen.height) * 0.5f / radius;
    float turn = model.YawAt(world.time.time);
    // Turned half round: the figure faces the player, as the camera behind it never shows it.
    Matrix4x4 spin = TRS(Vector3{0.0f}, Euler(model.tilt) * Euler(0.0f, 180.0f + turn, 0.0f), Vector3{1.0f});
    Matrix4x4 place = TRS(Vector3{screen.x + screen.width * 0.5f, screen.y + screen.height * 0.5f, 0.0f},
                          Quaternion{1.0f, 0.0f, 0.0f, 0.0f}, Vector3{pixels});
    Matrix4x4 fit = place * spin * glm::translate(Matrix4x4{1.0f}, -centre);
    // Pixels to clip space, depth along +z like the world's cameras: the same winding stays front.
    float depth = radius * pixels * 2.0f + 1.0f;
    Matrix4x4 proj{1.0f};
    proj[0][0] = 2.0f / std::max(1.0f, static_cast<float>(UISystem::Of(world).ScreenSize().x));
    proj[1][1] = 2.0f / std::max(1.0f, static_cast<float>(UISystem::Of(world).ScreenSize().y));
    proj[2][2] = 1.0f / depth;
    proj[3][0] = -1.0f;
    proj[3][1] = -1.0f;
    cam.viewProj = proj;
    cam.eye = {screen.x + screen.width * 0.5f, screen.y + screen.height * 0.5f, -depth * 4.0f};
    cam.look = SceneLook{};
    cam.look.toLight = glm::normalize(Vector3{-0.35f, 0.75f, -0.55f});
    cam.look.lightColor = Vector3{0.75f};
    cam.look.ambient = Vector3{0.5f};
    cam.look.fog = false;
    for (const UiCollector::Part& p : parts)
    {
        const MeshRenderer& r = *p.renderer;
        Matrix4x4 m = fit * p.pose;
        // A round part only a few tens of pixels across (the prize in the chest room, a skin's arms,
        // legs and eyes) is drawn with the coarse shape: its outline moves by about a pixel, and the
        // driver sets up a third of the triangles.
        const float partPixels =
            glm::length(p.mesh->bounds.extents) *
            std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
        const Mesh* coarse = partPixels < COARSE_PART_PIXELS ? CoarseShape(p.mesh) : nullptr;
        const Mesh* drawn = coarse ? coarse : p.mesh;
        for (int s = 0; s < drawn->SubMeshCount(); ++s)
        {
            Color color = r.color;
            float gloss = 0.2f, rim = 0.0f;
            bool unlit = false;
            if (!r.materials.empty())
            {
                if (s >= static_cast<int>(r.materials.size())) break;
                if (const Material* mat = r.materials[s].get())
                {
                    color = mat->missing ? MAGENTA : mat->color;
                    gloss = mat->glossiness;
                    rim = mat->rim;
                    unlit = mat->unlit;
                }
            }
            color.a *= alpha;
            MeshInstance inst{
                m, {color.r, color.g, color.b, color.a}, {gloss, rim, unlit ? 1.0f : 0.0f, 0.0f}};
            const LitLook look = LookOf(unlit, gloss, rim);
            auto it = std::find_if(cam.opaque.begin(), cam.opaque.end(),
                                   [&](const MeshBatch& b)
                                   { return b.mesh == drawn && b.subMesh == s && b.look == look; });
            if (it == cam.opaque.end())
            {
                cam.opaque.push_back({drawn, coarse ? nullptr : p.owner, s, look, false, {}});
                it = cam.opaque.end() - 1;
            }
            it->instances.push_back(inst);
        }
    }
    // Batches of meshes the model no longer has.
    cam.opaque.erase(std::remove_if(cam.opaque.begin(), cam.opaque.end(),
                                    [](const MeshBatch& b) { return b.instances.empty(); }),
                     cam.opaque.end());
}
} // namespace

UiCollector::UiCollector() = default;
UiCollector::~UiCollector() = default;

void UiCollector::Collect(World& world, int width, int height, RenderAssets& assets, UiLists& out)
{
    out.width = width;
    out.height = height;
    out.vertices.clear();
    out.runs.clear();
    out.modelCount = 0;
    out.sceneTint = {0.0f, 0.0f, 0.0f, 1.0f};
    out.occluders.clear();
    const Rect window{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    m_staged.clear();
    m_groups.clear();
    const auto& entries = UISystem::Of(world).DrawList();
    if (entries.empty()) return;

    GroupSink run{m_staged,
                  m_groups,
                  {{}, UiShade::Flat, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}}};
    UiBuilder build(m_staged, run);
    std::vector<GlyphQuad>& quads = m_quads;
    UITextBlock& block = m_block;
    const UIIcons* icons = nullptr;
    bool iconsLooked = false;
    UIButton* held = UISystem::Of(world).PressedButton();

    for (const UISystem::Entry& e : entries)
    {
        if (!e.rect || e.alpha <= 0.0f) continue;
        SceneObject& object = *e.object;
        Rect clip = ClipOf(object, width, height);
        if (!clip.HasArea()) continue;
        const Rect& r = e.rect->LaidOutRect();
        Placement at{&object.transform.LocalToWorld()};
        UIButton* button = object.GetComponentInParent<UIButton>();
        bool dimmed = !e.interactable || (button && !button->interactable);
        if (button && button == held && !dimmed)
        {
            // The whole button, labels and icons included, sinks about its own centre.
            at.pressed = true;
            at.pressScale = button->pressedScale;
            UIRect* br = button->Object()->GetComponent<UIRect>();
            const Rect& b = br->LaidOutRect();
            Vector3 c = TransformPoint(button->Object()->transform.LocalToWorld(),
                                       {b.Center().x, b.Center().y, 0.0f});
            at.pressCentre = {c.x, c.y};
        }
        // The local rectangle `inside` is drawn later in one opaque colour, whole: the world need
        // not be shaded there. Turned or clipped widgets are left out.
        auto occlude = [&](const Rect& inside)
        {
            if (!inside.HasArea() || !at.AxisAligned() || !(clip == window)) return;
            Vector2 a = at.Screen(inside.x, inside.y),
                    b = at.Screen(inside.x + inside.width, inside.y + inside.height);
            const Vector2 corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
            for (int k : {0, 1, 2, 0, 2, 3})
                out.occluders.push_back({corners[k].x, corners[k].y, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
        };
        auto look = [&](Color c)
        {
            c.a *= e.alpha;
            if (dimmed) return Disabled(c);
            if (at.pressed) c = {c.r * PRESSED_SHADE, c.g * PRESSED_SHADE, c.b * PRESSED_SHADE, c.a};
            return c;
        };

        for (const auto& component : object.Components())
        {
            if (auto* pic = dynamic_cast<UIPicture*>(component.get()))
            {
                if (!pic->IsActiveAndEnabled()) continue;
                Color c = look(pic->color);
                float fill = pic->FillAmount();
                float radius = ClampRadius(pic->cornerRadius, r);
                bool shaped = radius > 0.0f || pic->shadow > 0.0f || pic->outline > 0.0f;
                if (m_staged.empty() && m_groups.empty() && !shaped && pic->sprite.empty() &&
                    pic->icon.empty() && fill >= 1.0f && c.a > 0.0f &&
                    CoversWindow(at, r, clip, width, height))
                {
                    // Nothing of the UI is under it: blending it over every pixel is the same as
                    // drawing the scene in its colour so.
                    Vector4& t = out.sceneTint;
                    t = {Vector3{t} * (1.0f - c.a) + Vector3{c.r, c.g, c.b} * c.a, t.a * (1.0f - c.a)};
                    continue;
                }
                // The drop shadow first, under the panel, moved by its offset; a pressed button's
                // shadow shrinks with it, so it looks pushed into the page.
                if (pic->shadow > 0.0f && fill > 0.0f)
                {
                    Color sc = pic->shadowColor;
                    sc.a *= e.alpha * (dimmed ? 0.4f : 1.0f);
                    Vector2 off = at.pressed ? pic->shadowOffset * 0.4f : pic->shadowOffset;
                    // An opaque panel hides the shadow's middle: only the band round it is drawn.
                    bool covers = c.a >= 1.0f && pic->sprite.empty() && pic->icon.empty() && fill >= 1.0f;
                    // A see-through outline shows the shadow under it: then only the fill hides it.
                    float seeThrough =
                        pic->outline > 0.0f && look(pic->outlineColor).a < 1.0f ? pic->outline : 0.0f;
                    Rect under = Inset(r, std::min(seeThrough, std::min(r.width, r.height) * 0.5f));
                    Rect hole = covers && under.HasArea()
                                    ? Interior(under, ClampRadius(std::max(radius - seeThrough, 0.0f), under),
                                               at.UnitsPerPixel())
                                    : Rect{};
                    build.Rounded(at, {r.x + off.x, r.y + off.y, r.width, r.height}, radius, pic->shadow, sc,
                                  clip, hole, {}, {}, pic->shadow + 2.0f);
                }
                TextureRef texture;
                float u0 = 0.0f, v0 = 1.0f, u1 = 1.0f, v1 = 0.0f;
                Rect area = r;
                if (!pic->icon.empty())
                {
                    if (!iconsLooked) icons = UIIcons::Get(world.resources()), iconsLooked = true;
                    const Picture* atlas = icons ? assets.PictureFor(world, icons->picture) : nullptr;
                    float tu0, tv0, tu1, tv1;
                    if (atlas && icons->Uv(pic->icon, tu0, tv0, tu1, tv1))
                    {
                        texture = {TextureRef::Kind::Picture, atlas};
                        // Icons keep their square shape, centred in the rectangle.
                        float side = std::min(r.width, r.height);
                        area = {r.x + (r.width - side) * 0.5f, r.y + (r.height - side) * 0.5f, side, side};
                        u0 = tu0, u1 = tu1, v0 = tv1, v1 = tv0;
                    }
                    else
                        c = MAGENTA;
                }
                else if (!pic->sprite.empty())
                {
                    if (const Picture* picture = assets.PictureFor(world, pic->sprite))
                        texture = {TextureRef::Kind::Picture, picture};
                    else
                        c = MAGENTA;
                }
                if (c.a <= 0.0f || fill <= 0.0f) continue;
                run.Use(texture, Plain(texture, c), clip);
                float x0 = area.x, y0 = area.y, x1 = area.x + area.width, y1 = area.y + area.height;
                if (pic->fillMethod == UIFillMethod::Radial360 && fill < 1.0f)
                {
                    // A fan from the centre sweeping `fill` of a turn from the origin side.
                    const float start[4] = {-1.5707963f, 0.0f, 1.5707963f, 3.1415926f};
                    float a0 = start[std::clamp(pic->fillOrigin, 0, 3)];
                    float sweep = fill * 6.2831853f * (pic->fillClockwise ? -1.0f : 1.0f);
                    int steps = std::max(2, static_cast<int>(std::ceil(fill * 48.0f)));
                    Vector2 centre = area.Center();
                    float hx = area.width * 0.5f, hy = area.height * 0.5f;
                    auto rim = [&](float a)
                    {
                        // The square's edge in direction a: the fill covers the whole picture.
                        float cx = std::cos(a), cy = std::sin(a);
                        float k = 1.0f / std::max(std::fabs(cx), std::fabs(cy));
                        return Vector2{centre.x + cx * k * hx, centre.y + cy * k * hy};
                    };
                    for (int s = 0; s < steps; ++s)
                    {
                        Vector2 p0 = rim(a0 + sweep * s / steps), p1 = rim(a0 + sweep * (s + 1) / steps);
                        Vector2 pts[3] = {centre, p0, p1};
                        for (const Vector2& p : pts)
                        {
                            Vector2 w = at.Screen(p.x, p.y);
                            float u = u0 + (u1 - u0) * (p.x - x0) / std::max(area.width, 0.001f),
                                  v = v0 + (v1 - v0) * (p.y - y0) / std::max(area.height, 0.001f);
                            m_staged.push_back({w.x, w.y, u, v, c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0, 0});
                        }
                    }
                    continue;
                }
                if (fill < 1.0f && pic->fillMethod == UIFillMethod::Horizontal)
                {
                    if (pic->fillOrigin == 1)
                        x0 = x1 - area.width * fill, u0 = u1 - (u1 - u0) * fill;
                    else
                        x1 = x0 + area.width * fill, u1 = u0 + (u1 - u0) * fill;
                }
                else if (fill < 1.0f && pic->fillMethod == UIFillMethod::Vertical)
                {
                    if (pic->fillOrigin == 1)
                        y0 = y1 - area.height * fill, v0 = v1 + (v0 - v1) * (1.0f - fill);
                    else
                        y1 = y0 + area.height * fill, v1 = v0 + (v1 - v0) * fill;
                }
                Rect part{x0, y0, x1 - x0, y1 - y0};
                const bool opaque = c.a >= 1.0f && texture.kind == TextureRef::Kind::White;
                if (!shaped)
                {
                    build.Quad(at, x0, y0, x1, y1, u0, v0, u1, v1, c);
                    if (opaque) occlude({x0, y0, x1 - x0, y1 - y0});
                    continue;
                }
                // An outline is the same rounded shape drawn larger underneath in its own colour.
                float o = std::min(pic->outline, std::min(part.width, part.height) * 0.5f);
                if (o > 0.0f)
                {
                    // The fill goes over the outline's middle; only its ring needs drawing when the
                    // fill is opaque.
                    Rect inner{part.x + o, part.y + o, part.width - 2 * o, part.height - 2 * o};
                    Rect hole = c.a >= 1.0f && texture.kind == TextureRef::Kind::White && inner.HasArea()
                                    ? Interior(inner, ClampRadius(std::max(radius - o, 0.0f), inner),
                                               at.UnitsPerPixel())
                                    : Rect{};
                    build.Rounded(at, part, ClampRadius(radius, part), 0.0f, look(pic->outlineColor), clip,
                                  hole, {}, {}, 2.0f);
                    part = {part.x + o, part.y + o, part.width - 2 * o, part.height - 2 * o};
                    if (!part.HasArea()) continue;
                    float fu = (u1 - u0) / std::max(x1 - x0, 1e-4f),
                          fv = (v1 - v0) / std::max(y1 - y0, 1e-4f);
                    u0 += fu * o, u1 -= fu * o, v0 += fv * o, v1 -= fv * o;
                }
                float pr = ClampRadius(std::max(radius - o, 0.0f), part);
                // One unit beyond the edge for the anti-aliasing; the texture stretches over it.
                float grow = 1.5f;
                QuadFrame frame{part.x, part.y, part.x + part.width, part.y + part.height, u0, v0, u1, v1};
                build.Rounded(at, part, pr, 0.0f, c, clip, {}, texture, frame, grow);
                if (opaque) occlude(Interior(part, pr, at.UnitsPerPixel()));
            }
            else if (auto* text = dynamic_cast<UIText*>(component.get()))
            {
                if (!text->IsActiveAndEnabled() || text->text.empty()) continue;
                Color c = look(text->color);
                if (c.a <= 0.0f) continue;
                const Font& font = assets.FontFor(world, text->font);
                run.Use({TextureRef::Kind::Font, &font}, UiShade::Textured, clip);
                LayoutText(*text, font, r, block);
                quads.clear();
                for (const UITextLine& line : block.lines)
                    font.Layout(line.text, block.size, line.x, line.baseline, quads);
                auto glyphs = [&](float dx, float dy, const Color& tint)
                {
                    for (const GlyphQuad& q : quads)
                        build.Quad(at, q.x0 + dx, q.y0 + dy, q.x1 + dx, q.y1 + dy, q.u0, q.v1, q.u1, q.v0,
                                   tint);
                };
                // Shadow, then outline (the letters stamped round in eight directions), then the letters.
                if (text->shadow.x != 0.0f || text->shadow.y != 0.0f)
                {
                    Color sc = text->shadowColor;
                    sc.a *= c.a;
                    glyphs(text->shadow.x, text->shadow.y, sc);
                }
                float texelsPerUnit = block.size > 0.0f ? font.AtlasTexelsPerSize() / block.size : 0.0f;
                if (text->outline > 0.0f && texelsPerUnit > 0.0f)
                {
                    // One quad per glyph: the shader widens the coverage, as far as the atlas's
                    // padding allows. The quad grows by the width and reads that far again beyond
                    // its edge, so half the padding is the limit.
                    float texels =
                        std::min(text->outline * texelsPerUnit, (Font::GLYPH_PADDING - 1.0f) * 0.5f);
                    float width = texels / texelsPerUnit;
                    Color oc = look(text->outlineColor);
                    run.Use({TextureRef::Kind::Font, &font}, UiShade::Outlined, clip);
                    for (const GlyphQuad& q : quads)
                        build.OutlinedGlyph(at, q, width, texels,
                                            texels / static_cast<float>(font.AtlasWidth()), c, oc);
                    continue;
                }
                if (text->outline > 0.0f)
                {
                    // The stroke font has no coverage to widen: the letters stamped round instead.
                    Color oc = look(text->outlineColor);
                    float w = text->outline, d = w * 0.7071f;
                    const float dirs[8][2] = {{w, 0}, {-w, 0}, {0, w},  {0, -w},
                                              {d, d}, {-d, d}, {d, -d}, {-d, -d}};
                    for (const auto& dir : dirs)
                        glyphs(dir[0], dir[1], oc);
                }
                glyphs(0.0f, 0.0f, c);
            }
            else if (auto* model = dynamic_cast<UIModel*>(component.get()))
            {
                if (!model->IsActiveAndEnabled()) continue;
                Rect screen = e.rect->ScreenRect();
                float x0 = std::max(screen.x, clip.x), y0 = std::max(screen.y, clip.y);
                float x1 = std::min(screen.x + screen.width, clip.x + clip.width),
                      y1 = std::min(screen.y + screen.height, clip.y + clip.height);
                Rect area{x0, y0, x1 - x0, y1 - y0};
                if (!area.HasArea()) continue;
                if (out.models.size() <= out.modelCount) out.models.emplace_back();
                UiModelDraw& draw = out.models[out.modelCount];
                CollectModel(world, *model, screen, e.alpha, draw, m_renderers, m_parts);
                draw.viewport = area;
                if (draw.camera.opaque.empty()) continue;
                run.Model(static_cast<int>(out.modelCount++), area);
            }
        }
    }
    run.Close();
    Batch(out);
}

void UiCollector::Batch(UiLists& out)
{
    // Each group joins the earliest run of its key that nothing drawn after it overlaps (moving it
    // back past an overlap would change what is on top); a model is drawn where it stands. The
    // earliest, so that the like layers of a grid of like items (every card's back, then every
    // card's face) gather into one run each.
    constexpr size_t LOOK_BACK = 48;
    m_runAreas.clear();
    size_t barrier = 0;
    for (Group& g : m_groups)
    {
        if (g.model >= 0)
        {
            out.runs.push_back({g.key.texture, g.key.shade, g.bounds, 0, 0, g.model});
            m_runAreas.push_back({});
            m_runAreas.back().Add(g.bounds);
            barrier = out.runs.size();
            g.run = out.runs.size() - 1;
            continue;
        }
        size_t target = out.runs.size();
        for (size_t i = out.runs.size(), looked = 0; i > barrier && looked < LOOK_BACK; --i, ++looked)
        {
            const UiRun& run = out.runs[i - 1];
            if (run.texture == g.key.texture && run.shade == g.key.shade && run.clip == g.key.clip)
                target = i - 1;
            if (m_runAreas[i - 1].Overlaps(g.bounds)) break;
        }
        if (target == out.runs.size())
        {
            out.runs.push_back({g.key.texture, g.key.shade, g.key.clip, 0, 0, -1});
            m_runAreas.push_back({});
        }
        m_runAreas[target].Add(g.bounds);
        out.runs[target].count += g.count;
        g.run = target;
    }
    size_t at = 0;
    for (UiRun& run : out.runs)
    {
        run.first = at;
        at += run.count;
        run.count = 0;
    }
    out.vertices.resize(at);
    for (const Group& g : m_groups)
    {
        UiRun& run = out.runs[g.run];
        std::copy_n(m_staged.begin() + static_cast<std::ptrdiff_t>(g.first), g.count,
                    out.vertices.begin() + static_cast<std::ptrdiff_t>(run.first + run.count));
        run.count += g.count;
    }
}
} // namespace sq
