#pragma once
// What the passes share: the linked programs with their uniform locations (looked up once, when
// the program is built), the vertex arrays and buffers, the GL copies of meshes, pictures and font
// atlases (made on first use and kept), and the frame's counters.

#include "platform/math/Math.h"
#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlProgram.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sq
{
class Font;
class Mesh;

struct RenderStats
{
    int drawCalls = 0;
    int64_t triangles = 0;
    int meshObjects = 0; // mesh renderers drawn this frame
    int uiQuads = 0;     // textured quads: UI, 3D text and ground shadows
};

// The lit shader built for one look, with or without fog.
struct LitProgram
{
    GlProgram program;
    int viewProj = -1, eye = -1, fog = -1, toLight = -1, lightColor = -1, ambient = -1, fogColor = -1;
    int tint = -1;
    int cut = -1;                        // none where the driver has no clip distances (OpenGL ES 3.0)
    const CameraLists* camera = nullptr; // whose uniforms it holds, in frame `frame`
    unsigned frame = 0;
    unsigned tintVersion = ~0u;
    bool Build(LitLook look, bool fog, std::string& error);
};

struct SkyProgram
{
    GlProgram program;
    int invViewProj = -1, eye = -1, top = -1, horizon = -1, corners = -1;
    bool Build(std::string& error);
};

// One of the UI's programs: textured quads with an optional rounded-rectangle mask or soft shadow.
struct UiProgram
{
    GlProgram program;
    int projection = -1, texture = -1;
    unsigned frame = 0; // the frame whose projection it holds
    bool Build(UiShade shade, std::string& error);
};

struct QuadProgram
{
    GlProgram program;
    int projection = -1, texture = -1, tint = -1;
    unsigned tintVersion = ~0u;
    bool Build(std::string& error);
};

class GlDevice
{
public:
    GlDevice();
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Needs a current OpenGL 3.3 core context. False with the driver's log when a shader fails.
    bool Init(std::string& error);

    struct GpuMesh;
    // The GL copy of a mesh, uploaded on first use and again when its vertex count changes.
    // `owner` is the shared mesh of a procedural one: its copy is freed once the owner is gone.
    GpuMesh& MeshFor(const Mesh& mesh, const std::shared_ptr<const Mesh>& owner);
    // Frees the copies of procedural meshes that nothing holds any more.
    void FreeOrphanMeshes();

    // How the scene's pixels drawn from now on change colour: rgb * tint.a + tint.rgb. A screen's
    // full-window dim is applied so instead of blending a quad over every pixel; blending over
    // tinted pixels gives the tinted blend, so transparent surfaces come out the same.
    void SetTint(const Vector4& tint)
    {
        if (tint == m_tint) return;
        m_tint = tint;
        ++m_tintVersion;
    }
    // Starts a frame: the lit programs take a camera's uniforms again when next used for it.
    // Within a frame every camera (the world's, a UI model's) has draw lists of its own.
    void BeginFrame() { ++m_frame; }
    // Makes the lit program of `look` current, with the camera's uniforms.
    void UseLit(const CameraLists& camera, LitLook look);
    // One instanced draw of a sub-mesh.
    void DrawInstances(GpuMesh& mesh, int subMesh, const MeshInstance* instances, size_t count);
    // A batch of the opaque lists: its instances, or its one instance with its own triangles.
    void DrawBatch(const MeshBatch& batch);
    // A batch whose instances have cuts (MeshBatch::cuts), each instance cut so, with the lit
    // program last made current; where the driver cannot cut, as DrawBatch.
    void DrawCutBatch(const MeshBatch& batch);
    // Textured triangles in the space of `projection`.
    void DrawQuads(const TextureRef& texture, const Matrix4x4& projection, const QuadVertex* vertices,
                   size_t count);

    // The frame's UI triangles, uploaded once: re-filling a buffer between draws makes the driver
    // finish what it queued before, so every run is drawn from this one upload.
    void UploadUi(const UiVertex* vertices, size_t count);
    // `count` of the uploaded UI vertices from `first`, in the space of `projection` (the same for
    // the whole frame).
    void DrawUi(const TextureRef& texture, UiShade shade, const Matrix4x4& projection, size_t first,
                size_t count);

    SkyProgram& Sky() { return m_sky; }
    unsigned SkyVertexArray() const { return m_skyVao; }
    RenderStats& Stats() { return m_stats; }

private:
    unsigned TextureId(const TextureRef& texture);
    unsigned OutlineFieldId(const Font& font);

    LitProgram m_lit[LIT_LOOK_COUNT][2]; // by look, without and with fog
    const LitProgram* m_litInUse = nullptr;
    unsigned m_frame = 0;
    Vector4 m_tint{0.0f, 0.0f, 0.0f, 1.0f};
    unsigned m_tintVersion = 0;
    SkyProgram m_sky;
    QuadProgram m_quad;
    UiProgram m_ui[UI_SHADE_COUNT];
    unsigned m_uiTexture = 0; // bound to unit 0 by the last UI draw
    unsigned m_uiVao = 0;
    unsigned m_uiBuffer = 0;
    unsigned m_instanceBuffer = 0;
    unsigned m_indexBuffer = 0; // a batch's triangles of this frame
    unsigned m_skyVao = 0;
    unsigned m_quadVao = 0;
    unsigned m_quadBuffer = 0;
    unsigned m_whiteTexture = 0;
    unsigned m_shadowDiscTexture = 0;
    bool m_ready = false;

    std::unordered_map<const Mesh*, std::unique_ptr<GpuMesh>> m_meshes;
    std::unordered_map<const void*, unsigned> m_textures;      // pictures and font atlases
    std::unordered_map<const void*, unsigned> m_outlineFields; // fonts' coverage and outline fields
    RenderStats m_stats;
};
} // namespace sq
