/*
 * Owns the GL side of drawing: shader programs, vertex layouts, streaming buffers, and caches of
 * meshes and textures keyed by the address of their CPU-side object. Init must succeed before
 * anything is drawn. Lit drawing goes through UseLit, which selects a program and sets its
 * uniforms, then DrawBatch or DrawCutBatch; UI drawing needs UploadUi before the DrawUi calls that
 * pick ranges from it, while DrawQuads uploads its own vertices. Frame, camera and tint marks kept
 * in the programs save setting uniforms that still hold.
 */
#include "platform/render/gl/GlDevice.h"

#include "platform/render/Font.h"
#include "platform/render/Mesh.h"
#include "platform/render/Picture.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/render/gl/UiGlyphOutline.h"

#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace sq
{
// The GL copy of one mesh, with its sub-meshes end to end in a single index buffer. It owns its
// ids, so it must be destroyed while the context is current.
struct GlDevice::GpuMesh
{
    GLuint vao = 0, vbo = 0, ebo = 0;
    // Both are counted in indices, not bytes.
    struct Range
    {
        GLsizei first = 0, count = 0;
    };
    std::vector<Range> subMeshes;
    int vertexCount = 0;
    // Weak, so that the cache does not keep a procedural mesh alive.
    std::weak_ptr<const Mesh> owner;
    // Needed beside the weak pointer: one that never had an owner also reads as expired, and
    // built-in shapes would be taken for orphans.
    bool procedural = false;
    ~GpuMesh()
    {
        if (ebo) glDeleteBuffers(1, &ebo);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

namespace
{
// A single-channel texture kept as coverage: white, with the channel as alpha.
void UploadCoverage(GLuint id, int width, int height, const uint8_t* data, bool mipmaps)
{
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are packed. At the default alignment of 4, a one-byte texture 5 wide would be read as
    // if each row took 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, data);
    // Sampling gives (1, 1, 1, red), so the shaders can treat coverage like any coloured texture
    // with alpha.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A glyph's coverage (red) and its outline field (green) side by side in one texture: an outlined
// pixel then filters one texture, not two, and the rasteriser's trilinear reads are most of its cost.
void UploadCoverageAndField(GLuint id, int width, int height, const uint8_t* cover, const uint8_t* field)
{
    // The cast comes first, so that the product is computed in size_t and not in int. Both inputs
    // must hold width * height bytes.
    std::vector<uint8_t> pairs(static_cast<size_t>(width) * height * 2);
    for (size_t i = 0; i < pairs.size() / 2; ++i)
        pairs[2 * i] = cover[i], pairs[2 * i + 1] = field[i];
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, width, height, 0, GL_RG, GL_UNSIGNED_BYTE, pairs.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
} // namespace

// Each define switches on a part of the one lit shader source; Plain without fog adds neither a
// look nor a fog define.
bool LitProgram::Build(LitLook look, bool withFog, std::string& error)
{
    std::string defines = withFog ? "#define FOG\n" : "";
    if (look == LitLook::Glossy) defines += "#define GLOSSY\n";
    if (look == LitLook::Unlit) defines += "#define UNLIT\n";
    // Clip distances are core in desktop GL but not in GL ES. Without the define there is no cut
    // to set, and DrawCutBatch then draws its batch whole.
    if (epoxy_is_desktop_gl()) defines += "#define CUT\n";
    if (!program.Build("lit", shaders::LIT_VERT, shaders::LIT_FRAG, defines, error)) return false;
    viewProj = program.Uniform("uViewProj");
    eye = program.Uniform("uEye");
    fog = program.Uniform("uFog");
    toLight = program.Uniform("uToLight");
    lightColor = program.Uniform("uLightColor");
    ambient = program.Uniform("uAmbient");
    fogColor = program.Uniform("uFogColor");
    tint = program.Uniform("uTint");
    cut = program.Uniform("uCut");
    return true;
}

bool SkyProgram::Build(std::string& error)
{
    if (!program.Build("sky", shaders::SKY_VERT, shaders::SKY_FRAG, error)) return false;
    invViewProj = program.Uniform("uInvViewProj");
    eye = program.Uniform("uEye");
    top = program.Uniform("uTop");
    horizon = program.Uniform("uHorizon");
    corners = program.Uniform("uCorners");
    return true;
}

bool QuadProgram::Build(std::string& error)
{
    if (!program.Build("quad", shaders::QUAD_VERT, shaders::QUAD_FRAG, error)) return false;
    projection = program.Uniform("uProj");
    texture = program.Uniform("uTex");
    tint = program.Uniform("uTint");
    return true;
}

// DEFINES follows the order of UiShade, so a new shade needs its entry at the same place. Opaque
// compiles the same source as Flat, as the two differ in blending and not in the shader.
bool UiProgram::Build(UiShade shade, std::string& error)
{
    static const char* const DEFINES[UI_SHADE_COUNT] = {
        "#define FLAT\n", "#define TEXTURED\n", "#define SHAPE\n", "#define TEXTURED\n#define SHAPE\n",
        "#define SOFT\n", "#define OUTLINED\n", "#define FLAT\n"};
    if (!program.Build("ui", shaders::UI_VERT, shaders::UI_FRAG, DEFINES[static_cast<int>(shade)], error))
        return false;
    projection = program.Uniform("uProj");
    texture = program.Uniform("uTex");
    // A uniform can be set only on the program in use. The sampler's unit then stays with the
    // program, so DrawUi does not set it again.
    program.Use();
    if (texture >= 0) glUniform1i(texture, 0);
    return true;
}

// Defined here, where GpuMesh is complete, because the mesh cache holds owning pointers to it.
GlDevice::GlDevice() = default;

GlDevice::~GlDevice()
{
    m_meshes.clear();
    // Init builds all its programs before it creates the first buffer or texture, so after a
    // failed Init none of the ids below exist.
    if (!m_ready) return;
    for (auto& [source, id] : m_textures)
        glDeleteTextures(1, &id);
    for (auto& [source, id] : m_outlineFields)
        glDeleteTextures(1, &id);
    glDeleteTextures(1, &m_whiteTexture);
    glDeleteTextures(1, &m_shadowDiscTexture);
    glDeleteBuffers(1, &m_instanceBuffer);
    glDeleteBuffers(1, &m_indexBuffer);
    glDeleteBuffers(1, &m_quadBuffer);
    glDeleteVertexArrays(1, &m_quadVao);
    glDeleteBuffers(1, &m_uiBuffer);
    glDeleteVertexArrays(1, &m_uiVao);
    glDeleteVertexArrays(1, &m_skyVao);
}

// Compiles every variant up front: three looks with and without fog make six lit programs, and
// each UI shade has one. A failure returns at once with the reason in error.
bool GlDevice::Init(std::string& error)
{
    for (int look = 0; look < LIT_LOOK_COUNT; ++look)
        for (int fog = 0; fog < 2; ++fog)
            if (!m_lit[look][fog].Build(static_cast<LitLook>(look), fog == 1, error)) return false;
    if (!m_sky.Build(error) || !m_quad.Build(error)) return false;
    for (int shade = 0; shade < UI_SHADE_COUNT; ++shade)
        if (!m_ui[shade].Build(static_cast<UiShade>(shade), error)) return false;
    glGenVertexArrays(1, &m_uiVao);
    glGenBuffers(1, &m_uiBuffer);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiBuffer);
    // Position and uv, colour, local point and half size, radius and blur.
    const int uiSizes[5] = {4, 4, 4, 2, 0};
    // The sizes 4, 4, 4 and 2 put the attributes at bytes 0, 16, 32 and 48, and the final 0 ends
    // the loop.
    size_t offset = 0;
    for (int a = 0; uiSizes[a] > 0; ++a)
    {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, uiSizes[a], GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(offset));
        offset += static_cast<size_t>(uiSizes[a]) * sizeof(float);
    }
    // Fails the build when a field is added to UiVertex, as the sizes above would then no longer
    // cover the vertex.
    static_assert(sizeof(UiVertex) == 14 * sizeof(float));
    glGenBuffers(1, &m_instanceBuffer);
    glGenBuffers(1, &m_indexBuffer);
    glGenVertexArrays(1, &m_skyVao);
    glGenVertexArrays(1, &m_quadVao);
    glGenBuffers(1, &m_quadBuffer);
    glBindVertexArray(m_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glEnableVertexAttribArray(0);
    // QuadVertex has its position at byte 0, uv at 12 and colour at 20, 36 bytes in all.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(20));
    glBindVertexArray(0);

    // One white texel lets untextured quads go through the same program as textured ones.
    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The soft round shadow: a radial falloff kept as coverage, drawn as black.
    const int side = 64;
    std::vector<uint8_t> falloff(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Takes the texel's centre to the range -1 to 1: x = 0 gives -0.984 and x = 31 gives
            // -0.016. Corners lie further than 1 from the middle and are clamped to no shadow.
            float dx = (x + 0.5f) / side * 2.0f - 1.0f, dy = (y + 0.5f) / side * 2.0f - 1.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // A smoothstep, flat at both ends, so that neither the rim nor the centre shows an
            // edge: a = 0.5 gives 127.5, stored as 128.
            falloff[y * side + x] = static_cast<uint8_t>(std::lround(255.0f * a * a * (3.0f - 2.0f * a)));
        }
    glGenTextures(1, &m_shadowDiscTexture);
    UploadCoverage(m_shadowDiscTexture, side, side, falloff.data(), false);
    // Set last, as the destructor takes it to mean that all the ids above exist.
    m_ready = true;
    return true;
}

// Returns the cached copy, or uploads the mesh at its first use and again when its vertex count
// has changed. The key is an address, which a later mesh may be given again, so entries of dead
// meshes have to go through FreeOrphanMeshes before that. Leaves no vertex array bound after an
// upload.
GlDevice::GpuMesh& GlDevice::MeshFor(const Mesh& mesh, const std::shared_ptr<const Mesh>& owner)
{
    // A new key gets an empty slot, which is filled before this method returns; FreeOrphanMeshes
    // relies on finding none empty.
    auto& slot = m_meshes[&mesh];
    if (slot && slot->vertexCount == mesh.VertexCount()) return *slot;
    auto gpu = std::make_unique<GpuMesh>();
    gpu->vertexCount = mesh.VertexCount();
    gpu->owner = owner;
    gpu->procedural = owner != nullptr;
    std::vector<float> interleaved;
    interleaved.reserve(mesh.vertices.size() * 6);
    for (size_t i = 0; i < mesh.vertices.size(); ++i)
    {
        const Vector3& p = mesh.vertices[i];
        // A vertex without a normal is lit as if it faced up.
        Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3(0.0f, 1.0f, 0.0f);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    std::vector<uint32_t> indices;
    for (int s = 0; s < mesh.SubMeshCount(); ++s)
    {
        const auto& list = mesh.GetTriangles(s);
        // Sub-meshes of 36 and 12 indices get the ranges (0, 36) and (36, 12).
        GpuMesh::Range range{static_cast<GLsizei>(indices.size()), static_cast<GLsizei>(list.size())};
        // A list of nothing but one repeated index draws nothing; skip it outright.
        if (std::all_of(list.begin(), list.end(), [&](uint32_t i) { return i == list.front(); }))
            range.count = 0;
        // A skipped list is still appended; each range starts at the buffer's size so far, so the
        // later ones stay right. An empty list passes the test above without front() being called.
        indices.insert(indices.end(), list.begin(), list.end());
        gpu->subMeshes.push_back(range);
    }
    glGenVertexArrays(1, &gpu->vao);
    glBindVertexArray(gpu->vao);
    glGenBuffers(1, &gpu->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * 4), interleaved.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    glGenBuffers(1, &gpu->ebo);
    // Bound while the vertex array is, which records it; the draw calls rely on this and do not
    // bind it again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    // The per-instance attributes come from the shared instance buffer, pointed at per draw.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // Locations 3-11: model columns, colour, params, normal-matrix columns.
    for (int a = 0; a < 9; ++a)
    {
        glEnableVertexAttribArray(3 + a);
        // Advances once per instance instead of once per vertex. The nine attributes are 16 bytes
        // apart: four for the model, one each for colour and params, three for the normal matrix.
        glVertexAttribDivisor(3 + a, 1);
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(a) * 16));
    }
    glBindVertexArray(0);
    // Replaces a stale copy and deletes its GL objects, so a reference from an earlier call for
    // this mesh must not be kept.
    slot = std::move(gpu);
    return *slot;
}

// Drops the copies of procedural meshes whose last owner has let go. Built-in shapes stay until
// the device is destroyed.
void GlDevice::FreeOrphanMeshes()
{
    for (auto it = m_meshes.begin(); it != m_meshes.end();)
        if (it->second->procedural && it->second->owner.expired())
            it = m_meshes.erase(it);
        else
            ++it;
}

// Must come before the draws, which use the current program. The one chosen is remembered for
// DrawCutBatch.
void GlDevice::UseLit(const CameraLists& camera, LitLook look)
{
    const SceneLook& scene = camera.look;
    LitProgram& lit = m_lit[static_cast<int>(look)][scene.fog ? 1 : 0];
    lit.program.Use();
    m_litInUse = &lit;
    // Tested ahead of the camera check below, because the tint may change while camera and frame
    // stay the same.
    if (lit.tintVersion != m_tintVersion)
    {
        lit.tintVersion = m_tintVersion;
        glUniform4fv(lit.tint, 1, glm::value_ptr(m_tint));
    }
    // Uniforms stay with their program, so one setup per camera and frame is enough. The address
    // alone would not do: camera lists keep their storage, so the next frame's camera may sit at
    // the same place with new values.
    if (lit.camera == &camera && lit.frame == m_frame) return;
    lit.camera = &camera;
    lit.frame = m_frame;
    glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, glm::value_ptr(camera.viewProj));
    glUniform3fv(lit.eye, 1, glm::value_ptr(camera.eye));
    glUniform3fv(lit.toLight, 1, glm::value_ptr(scene.toLight));
    glUniform3fv(lit.lightColor, 1, glm::value_ptr(scene.lightColor));
    glUniform3fv(lit.ambient, 1, glm::value_ptr(scene.ambient));
    glUniform3fv(lit.fogColor, 1, glm::value_ptr(scene.fogColor));
    glUniform4fv(lit.fog, 1, glm::value_ptr(scene.fogShape));
}

// Draws nothing for a sub-mesh past the end, an empty range or no instances. A negative subMesh is
// not checked for.
void GlDevice::DrawInstances(GpuMesh& mesh, int subMesh, const MeshInstance* instances, size_t count)
{
    if (subMesh >= static_cast<int>(mesh.subMeshes.size()) || count == 0) return;
    const GpuMesh::Range& range = mesh.subMeshes[subMesh];
    if (range.count == 0) return;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // Gives the buffer new storage, so the driver need not wait for earlier draws that still read
    // the old contents. The attribute pointers hold the buffer's name and so stay valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(MeshInstance)), instances,
                 GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(range.first) * 4),
                            static_cast<GLsizei>(count));
    ++m_stats.drawCalls;
    // A range of 36 indices with 10 instances counts as 120 triangles.
    m_stats.triangles += static_cast<int64_t>(range.count / 3) * static_cast<int64_t>(count);
}

// A batch with indices of its own draws those over the mesh's uploaded vertices, with its first
// instance only; otherwise the stored sub-mesh is drawn for every instance.
void GlDevice::DrawBatch(const MeshBatch& batch)
{
    GpuMesh& mesh = MeshFor(*batch.mesh, batch.owner);
    if (batch.indices.empty())
    {
        DrawInstances(mesh, batch.subMesh, batch.instances.data(), batch.instances.size());
        return;
    }
    if (batch.instances.empty()) return;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(MeshInstance), batch.instances.data(), GL_STREAM_DRAW);
    // The element buffer binding belongs to the vertex array: the mesh's own goes back after.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices.size() * 4),
                 batch.indices.data(), GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT,
                            nullptr, 1);
    // DrawInstances would otherwise read this batch's indices the next time it draws the mesh.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ebo);
    ++m_stats.drawCalls;
    m_stats.triangles += static_cast<int64_t>(batch.indices.size() / 3);
}

// Cutting needs two planes per instance, no index list, and a program from UseLit that has the cut
// uniform. If one of these is missing the batch is drawn uncut, with its overlaps.
void GlDevice::DrawCutBatch(const MeshBatch& batch)
{
    if (batch.cuts.size() != 2 * batch.instances.size() || !batch.indices.empty() || !m_litInUse ||
        m_litInUse->cut < 0)
    {
        DrawBatch(batch);
        return;
    }
    GpuMesh& mesh = MeshFor(*batch.mesh, batch.owner);
    glEnable(GL_CLIP_DISTANCE0);
    glEnable(GL_CLIP_DISTANCE1);
    // The planes are uniforms, the same for a whole draw call, so each instance needs a call of
    // its own.
    for (size_t i = 0; i < batch.instances.size(); ++i)
    {
        // Sets both planes from neighbouring entries: instance 3 uses cuts 6 and 7.
        glUniform4fv(m_litInUse->cut, 2, glm::value_ptr(batch.cuts[2 * i]));
        DrawInstances(mesh, batch.subMesh, &batch.instances[i], 1);
    }
    // A program that writes no clip distance would give undefined results with these left on.
    glDisable(GL_CLIP_DISTANCE0);
    glDisable(GL_CLIP_DISTANCE1);
}

// Pictures and fonts are uploaded at their first use and found by address afterwards, so their
// source must not be null. An upload leaves the new texture bound.
unsigned GlDevice::TextureId(const TextureRef& texture)
{
    switch (texture.kind)
    {
    case TextureRef::Kind::White:
        return m_whiteTexture;
    case TextureRef::Kind::ShadowDisc:
        return m_shadowDiscTexture;
    case TextureRef::Kind::Picture:
    case TextureRef::Kind::Font:
        break;
    }
    // A new entry starts at 0, which glGenTextures never hands out, so 0 means not uploaded yet.
    auto& id = m_textures[texture.source];
    if (id) return id;
    glGenTextures(1, &id);
    if (texture.kind == TextureRef::Kind::Font)
    {
        const Font& font = *static_cast<const Font*>(texture.source);
        UploadCoverage(id, font.AtlasWidth(), font.AtlasHeight(), font.Atlas().data(), true);
        return id;
    }
    const Picture& picture = *static_cast<const Picture*>(texture.source);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// Kept apart from m_textures, since one font may need both its plain coverage and this two-channel
// form.
unsigned GlDevice::OutlineFieldId(const Font& font)
{
    auto& id = m_outlineFields[&font];
    if (id) return id;
    glGenTextures(1, &id);
    const std::vector<uint8_t> field = GlyphOutlineField(font);
    UploadCoverageAndField(id, font.AtlasWidth(), font.AtlasHeight(), font.Atlas().data(), field.data());
    m_uiTexture = 0; // the upload bound it
    return id;
}

// Takes the vertices of the whole UI at once; DrawUi then names ranges in them by first and count.
// A second call replaces the first one's vertices.
void GlDevice::UploadUi(const UiVertex* vertices, size_t count)
{
    m_uiTexture = 0; // the passes before bound textures of their own
    glBindBuffer(GL_ARRAY_BUFFER, m_uiBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(UiVertex)), vertices,
                 GL_STREAM_DRAW);
}

void GlDevice::DrawUi(const TextureRef& texture, UiShade shade, const Matrix4x4& projection, size_t first,
                      size_t count)
{
    if (count == 0) return;
    UiProgram& ui = m_ui[static_cast<int>(shade)];
    ui.program.Use();
    // The projection is set at a program's first draw in a frame, so calls with one shade must
    // pass the same projection throughout that frame.
    if (ui.frame != m_frame)
    {
        ui.frame = m_frame;
        glUniformMatrix4fv(ui.projection, 1, GL_FALSE, glm::value_ptr(projection));
    }
    // Flat and shaped programs read no texture: whatever is bound stays, so no state changes.
    if (ui.texture >= 0)
    {
        unsigned id = shade == UiShade::Outlined && texture.kind == TextureRef::Kind::Font
                          ? OutlineFieldId(*static_cast<const Font*>(texture.source))
                          : TextureId(texture);
        // Runs that share a texture skip the bind. A texture just uploaded has a new id, so it is
        // bound here explicitly.
        if (id != m_uiTexture)
        {
            m_uiTexture = id;
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, id);
        }
    }
    glBindVertexArray(m_uiVao);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++m_stats.drawCalls;
    m_stats.triangles += static_cast<int64_t>(count / 3);
    // A quad is two triangles, six vertices: 600 vertices count as 200 triangles and 100 quads.
    m_stats.uiQuads += static_cast<int>(count / 6);
}

// Sends its vertices and projection at every call, so calls do not depend on each other as those
// of DrawUi do.
void GlDevice::DrawQuads(const TextureRef& texture, const Matrix4x4& projection, const QuadVertex* vertices,
                         size_t count)
{
    if (count == 0) return;
    unsigned id = TextureId(texture);
    m_quad.program.Use();
    if (m_quad.tintVersion != m_tintVersion)
    {
        m_quad.tintVersion = m_tintVersion;
        glUniform4fv(m_quad.tint, 1, glm::value_ptr(m_tint));
    }
    glUniformMatrix4fv(m_quad.projection, 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1i(m_quad.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    // Bound without noting it in m_uiTexture, which is why UploadUi clears that mark before the UI
    // is drawn.
    glBindTexture(GL_TEXTURE_2D, id);
    glBindVertexArray(m_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(QuadVertex)), vertices,
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    ++m_stats.drawCalls;
    m_stats.triangles += static_cast<int64_t>(count / 3);
    m_stats.uiQuads += static_cast<int>(count / 6);
}
} // namespace sq
