#pragma once
// The OpenGL 3.3 core renderer. It reads a world's render components and UI widgets and draws
// them; it never changes game state, so a run draws the same with or without it.
//
// A frame (Render):
//   1. every enabled camera by depth: clear as its flags say (a sky gradient from its background
//      colour down to the fog colour at the horizon for Skybox and opaque SolidColor cameras),
//      then the scene: opaque meshes batched by mesh and sub-mesh into instanced draws, soft drop
//      shadows, particles and 3D text, then transparent meshes back to front;
//   2. the UI canvases in sort order: pictures (fill modes), text, group alpha, clipping to
//      scroll views.
// One directional light (the brightest active one) plus the ambient colour lights the scene;
// fog follows RenderSettings in its three modes. Materials with glossiness above JELLY_GLOSS get
// the jelly look: a tight highlight and a rim light.
//
// An object whose shape or material points nowhere is drawn magenta and named once in the log.

#include "platform/math/Math.h"
#include "platform/render/gl/GlProgram.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sq
{
class World;
class Mesh;
class Material;
class Font;
class Camera;
struct RenderSettings;

struct RenderStats
{
    int drawCalls = 0;
    int64_t triangles = 0;
    int meshObjects = 0; // mesh renderers drawn this frame
    int uiQuads = 0;
};

class GlRenderer
{
public:
    static constexpr float JELLY_GLOSS = 0.6f;

    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current OpenGL 3.3 core context. False with the driver's log when a shader fails.
    bool Init(std::string& error);

    // Draws the world into the bound framebuffer of `width` x `height` pixels.
    void Render(World& world, int width, int height);
    const RenderStats& Stats() const { return m_stats; }

    // Off for pictures of one model on a transparent background (the skin previews).
    void SetDrawUi(bool on) { m_drawUi = on; }

private:
    struct GpuMesh;
    struct Instance
    {
        Matrix4x4 model;
        Vector4 color;
        Vector4 params; // glossiness, rim, unlit, unused
    };
    struct Batch
    {
        GpuMesh* mesh;
        int subMesh;
        std::vector<Instance> instances;
    };
    struct TransparentItem
    {
        GpuMesh* mesh;
        int subMesh;
        Instance instance;
        float distance;
    };
    struct UiVertex
    {
        float x, y, z;
        float u, v;
        float r, g, b, a;
    };
    struct Texture;

    GpuMesh* Upload(const Mesh& mesh, const void* key);
    GpuMesh* BuiltinMesh(const std::string& shape);
    void RenderCamera(World& world, Camera& camera, int width, int height);
    void CollectScene(World& world, const Vector3& eye, const Matrix4x4& viewProj, float cullDistance);
    void CollectShadowsAndEffects(World& world, const Vector3& eye, const Matrix4x4& viewProj);
    void DrawSky(const Camera& camera, const Matrix4x4& viewProj, const RenderSettings& rs);
    void DrawInstances(GpuMesh& mesh, int subMesh, const Instance* instances, size_t count);
    void DrawText3D(World& world, const Matrix4x4& viewProj);
    void DrawUi(World& world, int width, int height);
    void FlushUi(unsigned texture, const Matrix4x4& projection);
    Texture* TextureFor(World& world, const std::string& path);
    Font& FontFor(World& world, const std::string& path);
    unsigned FontTexture(Font& font);
    void ReportOnce(const std::string& key, const std::string& message);

    GlProgram m_lit;
    GlProgram m_sky;
    GlProgram m_ui;
    unsigned m_instanceBuffer = 0;
    unsigned m_skyVao = 0;
    unsigned m_uiVao = 0;
    unsigned m_uiBuffer = 0;
    unsigned m_whiteTexture = 0;
    bool m_drawUi = true;
    bool m_ready = false;

    std::unordered_map<const void*, std::unique_ptr<GpuMesh>> m_meshes;
    std::map<std::string, std::unique_ptr<Texture>> m_textures;
    std::map<std::string, std::unique_ptr<Font>> m_fonts;
    std::map<const Font*, unsigned> m_fontTextures;
    std::set<std::string> m_reported;

    // Frame scratch, kept to avoid allocating every frame.
    std::vector<Batch> m_batches;
    std::unordered_map<uint64_t, size_t> m_batchIndex;
    std::vector<TransparentItem> m_transparent;
    std::vector<UiVertex> m_uiVertices;
    RenderStats m_stats;
    double m_clock = 0.0;
};
} // namespace sq
