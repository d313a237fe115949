#pragma once
// What one frame draws, as plain lists: the collect step (SceneCollect, UiCollect) fills them from
// the world without a single GL call, and the passes only execute them. Meshes, pictures and fonts
// are named by their CPU-side object; the passes find or upload the GL copy.

#include "platform/math/Math.h"
#include "platform/render/Renderers.h"
#include "platform/ui/Rect.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace sq
{
class Font;
class Mesh;
class Picture;

// One lit mesh instance, laid out as the per-instance vertex attributes of the lit shader.
struct MeshInstance
{
    Matrix4x4 model;
    Vector4 color;
    Vector4 params; // glossiness, rim, unlit, unused
};

// Opaque instances of one (mesh, sub-mesh): one instanced draw.
struct MeshBatch
{
    const Mesh* mesh = nullptr;
    std::shared_ptr<const Mesh> owner; // a procedural mesh's owner; none for built-in shapes
    int subMesh = 0;
    std::vector<MeshInstance> instances;
};

struct TransparentDraw
{
    const Mesh* mesh;
    std::shared_ptr<const Mesh> owner;
    int subMesh;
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
    Vector4 fog{-1.0f, 0.0f, 0.0f, 0.0f}; // mode (-1 none), start, end, density
};

// The sky gradient: the camera's background at the top, the horizon colour below.
struct SkyLook
{
    bool gradient = false;
    Matrix4x4 invViewProj{1.0f};
    Vector3 top{0.0f};
    Vector3 horizon{0.0f};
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
    std::vector<MeshBatch> opaque; // batches near first, instances near first within each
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

// Consecutive UI vertices with one texture inside one clip rectangle, or (model >= 0) one model.
struct UiRun
{
    TextureRef texture;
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
