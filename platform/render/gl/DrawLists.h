#pragma once
// What one frame draws, as plain lists: the collect step (SceneCollect, UiCollect) fills them from
// the world without a single GL call, and the passes only execute them. Meshes, pictures and fonts
// are named by their CPU-side object; the passes find or upload the GL copy.

#include "platform/math/Math.h"
#include "platform/render/Renderers.h"
#include "platform/ui/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sq
{
class Font;
class Mesh;
class Picture;

// How a lit surface is shaded, chosen per material: each look is its own shader program.
enum class LitLook : uint8_t
{
    Plain,  // diffuse light with a little wrap
    Glossy, // and a highlight and a rim light (the jelly look)
    Unlit,  // the colour as it is
};
constexpr int LIT_LOOK_COUNT = 3;
// Above this glossiness (or with any rim light) a material gets the highlight.
constexpr float GLOSSY_ABOVE = 0.25f;
// The shader variant a material's settings call for.
constexpr LitLook LookOf(bool unlit, float gloss, float rim)
{
    if (unlit) return LitLook::Unlit;
    return gloss > GLOSSY_ABOVE || rim > 0.0f ? LitLook::Glossy : LitLook::Plain;
}

// One lit mesh instance, laid out as the per-instance vertex attributes of the lit shader.
struct MeshInstance
{
    Matrix4x4 model;
    Vector4 color;
    Vector4 params;    // glossiness, rim, unused, unused
    Vector4 normal[3]; // columns of the inverse transpose of the model's 3x3 part (w unused)

    MeshInstance(const Matrix4x4& m, const Vector4& c, const Vector4& p);
};

// Opaque instances of one (mesh, sub-mesh, look): one instanced draw.
struct MeshBatch
{
    const Mesh* mesh = nullptr;
    std::shared_ptr<const Mesh> owner; // a procedural mesh's owner; none for built-in shapes
    int subMesh = 0;
    LitLook look = LitLook::Plain;
    // Floors, water and roads: so large that drawn last they are only shaded where nothing else is.
    bool backdrop = false;
    std::vector<MeshInstance> instances;
    // This frame's own triangles of the sub-mesh, for a mesh laid out in rows (Mesh::Rows) with
    // rows joined or left out; then the batch has one instance. Empty: the whole sub-mesh.
    std::vector<uint32_t> indices{};
    // Pieces of one backdrop (the floor) laid in a row overlap level with each other, and there the
    // later piece shows: each instance is cut where a later one covers it, so that the overlap is
    // not drawn twice. Two world planes per instance (xyz normal, w), kept where
    // dot(plane, (p, 1)) >= 0; (0, 0, 0, 1) cuts nothing. Empty: nothing is cut.
    std::vector<Vector4> cuts{};
};

struct TransparentDraw
{
    const Mesh* mesh;
    std::shared_ptr<const Mesh> owner;
    int subMesh;
    LitLook look;
    MeshInstance instance;
    float distance; // from the eye, for the far-to-near order
};

// A vertex of the textured, tinted triangles of the UI, text and ground shadows.
struct QuadVertex
{
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

// The texture a run of quads samples: plain white, a picture, a font's atlas, or the soft disc of
// the ground shadows.
struct TextureRef
{
    enum class Kind
    {
        White,
        Picture,
        Font,
        ShadowDisc
    };
    Kind kind = Kind::White;
    const void* source = nullptr; // the Picture or Font
    bool operator==(const TextureRef&) const = default;
};

// Consecutive vertices drawn with one texture inside one clip rectangle (pixels, origin bottom left).
struct QuadRun
{
    TextureRef texture;
    Rect clip;
    size_t first = 0;
    size_t count = 0;
};

// The look of the scene a camera sees: one directional light, ambient light and fog.
struct SceneLook
{
    Vector3 toLight{0.0f, 1.0f, 0.0f};
    Vector3 lightColor{0.0f};
    Vector3 ambient{0.0f};
    Vector3 fogColor{0.0f};
    bool fog = false;
    Vector4 fogShape{0.0f}; // mode, start, end, density
};

// The sky gradient: the camera's background at the top, the horizon colour at and below the
// horizon. Below it the colour is the horizon's, which the clear gives for free, so the gradient
// is drawn only over the part of the screen above the horizon: `corners` (NDC, a convex polygon,
// none when the camera sees no sky).
struct SkyLook
{
    bool gradient = false;
    Matrix4x4 invViewProj{1.0f};
    Vector3 top{0.0f};
    Vector3 horizon{0.0f};
    static constexpr int MAX_CORNERS = 5;
    Vector2 corners[MAX_CORNERS];
    int cornerCount = 0;
};

// Everything one camera draws, in pass order.
struct CameraLists
{
    CameraClear clear = CameraClear::SolidColor;
    Color background;
    Matrix4x4 viewProj{1.0f};
    Vector3 eye{0.0f};
    SceneLook look;
    SkyLook sky;
    std::vector<MeshBatch> opaque; // batches near first and backdrops last, instances near first
    std::vector<QuadVertex> shadows;
    std::vector<MeshInstance> particles;
    std::vector<TransparentDraw> transparent; // far first
    std::vector<QuadVertex> text;
    std::vector<QuadRun> textRuns; // one per 3D text
};

// A vertex of the UI's triangles. Besides the textured, tinted quad it carries a rounded rectangle
// for the distance-field shader: the point relative to the shape's centre and the shape's half size,
// corner radius and blur, in the widget's local units (half.x of 0: no shape, the quad as it is).
struct UiVertex
{
    float x, y;
    float u, v;
    float r, g, b, a;
    float localX, localY;
    float halfX, halfY;
    float radius, soft;
};

// A 3D model inside a UI rectangle: its own camera lists (opaque batches, light) and where on the
// screen it may draw, in pixels from the bottom left.
struct UiModelDraw
{
    CameraLists camera;
    Rect viewport;
};

// How a run of UI vertices is shaded, each its own program (ui.frag): a software rasteriser pays
// for every line of a shader on every pixel, so a flat pixel must not run the distance field.
enum class UiShade : uint8_t
{
    Flat,          // the vertex colour
    Textured,      // a picture, icon or glyph, tinted
    Shape,         // cut to the rounded rectangle the vertices carry, anti-aliased
    TexturedShape, // a picture cut so
    Soft,          // a drop shadow's falloff round the rounded rectangle
    Outlined,      // a glyph and its outline in one quad
    Opaque,        // the vertex colour, whole, drawn without blending
};
constexpr int UI_SHADE_COUNT = 7;

// Consecutive UI vertices with one texture and one shading inside one clip rectangle, or
// (model >= 0) one model.
struct UiRun
{
    TextureRef texture;
    UiShade shade = UiShade::Flat;
    Rect clip;
    size_t first = 0;
    size_t count = 0;
    int model = -1; // index into UiLists::models
};

// The UI canvases of the frame, in draw order, in an orthographic pixel space.
struct UiLists
{
    int width = 0;
    int height = 0;
    std::vector<UiVertex> vertices;
    std::vector<UiRun> runs;
    // Entries past `modelCount` are kept for their storage.
    std::vector<UiModelDraw> models;
    size_t modelCount = 0;
    // Plain quads over the whole window under all the rest (a screen's dim), not in the runs: the
    // scene is drawn with this change of colour instead (GlDevice::SetTint).
    Vector4 sceneTint{0.0f, 0.0f, 0.0f, 1.0f};
    // Triangles inside what opaque UI panels will cover whole, drawn into depth before the world
    // (DrawUiOccluders), so that the world is not shaded where the UI hides it.
    std::vector<UiVertex> occluders;
};

struct FrameLists
{
    // The enabled cameras by depth; entries past `cameraCount` are kept for their storage.
    std::vector<CameraLists> cameras;
    size_t cameraCount = 0;
    int meshObjects = 0; // mesh renderers in sight
    bool drawUi = true;
    UiLists ui;
};
} // namespace sq
