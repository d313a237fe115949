#include "platform/render/gl/GlRenderer.h"

#include "platform/core/Log.h"
#include "platform/render/DropShadow.h"
#include "platform/render/Font.h"
#include "platform/render/Picture.h"
#include "platform/render/Renderers.h"
#include "platform/render/Shapes.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"

#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace sq
{
namespace
{
const char* LIT_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
uniform vec3 uEyeV;
uniform vec4 uFogV; // mode (-1 none, 0 linear, 1 exp, 2 exp2), start, end, density
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vParams;
out float vFog;
void main()
{
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(m))) * aNormal;
    vColor = iColor;
    vParams = iParams;
    // Fog per vertex: the meshes are fine enough, and it spares every pixel an exp().
    float f = 0.0;
    if (uFogV.x >= 0.0)
    {
        float d = length(w.xyz - uEyeV);
        if (uFogV.x < 0.5) f = (d - uFogV.y) / max(uFogV.z - uFogV.y, 0.0001);
        else if (uFogV.x < 1.5) f = 1.0 - exp(-uFogV.w * d);
        else f = 1.0 - exp(-(uFogV.w * d) * (uFogV.w * d));
    }
    vFog = clamp(f, 0.0, 1.0);
    gl_Position = uViewProj * w;
}
)";

const char* LIT_FS = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vParams;
in float vFog;
uniform vec3 uEye;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
out vec4 fragColor;
void main()
{
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 c = vColor.rgb;
    if (vParams.z < 0.5)
    {
        float ndl = dot(n, uToLight);
        // A little wrap keeps shaded sides from going flat: the bright look of a toy.
        float diffuse = max(ndl, 0.0) * 0.8 + (ndl * 0.5 + 0.5) * 0.2;
        // Light past white only washes colours out.
        c = vColor.rgb * min(uAmbient + uLightColor * diffuse, vec3(1.1));
        float gloss = vParams.x;
        if (gloss > 0.25 || vParams.y > 0.0)
        {
            vec3 v = normalize(uEye - vWorld);
            vec3 h = normalize(uToLight + v);
            float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 140.0, gloss)) * gloss;
            float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * vParams.y;
            c += uLightColor * highlight + vec3(rim);
        }
    }
    fragColor = vec4(mix(c, uFogColor, vFog), vColor.a);
}
)";

const char* SKY_VS = R"(#version 330 core
out vec2 vNdc;
void main()
{
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* SKY_FS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main()
{
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uEye);
    float t = smoothstep(0.0, 0.3, dir.y);
    fragColor = vec4(mix(uHorizon, uTop, t), 1.0);
}
)";

const char* UI_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 1.0);
}
)";

const char* UI_FS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main()
{
    fragColor = texture(uTex, vUv) * vColor;
    if (fragColor.a <= 0.002) discard;
}
)";

const Color MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};

Vector3 ToVec(const Color& c)
{
    return {c.r, c.g, c.b};
}

// The six planes of a view-projection, for sphere tests (Gribb and Hartmann).
struct Frustum
{
    Vector4 planes[6];
    explicit Frustum(const Matrix4x4& m)
    {
        Matrix4x4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (Vector4& p : planes)
            p /= glm::length(Vector3(p));
    }
    bool Sphere(const Vector3& c, float r) const
    {
        for (const Vector4& p : planes)
            if (glm::dot(Vector3(p), c) + p.w < -r) return false;
        return true;
    }
};

// User-space addresses fit in 48 bits; the sub-mesh goes above them.
uint64_t BatchKey(const void* mesh, int subMesh)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(mesh)) | (static_cast<uint64_t>(subMesh) << 48);
}

float MaxScale(const Matrix4x4& m)
{
    return std::max({glm::length(Vector3(m[0])), glm::length(Vector3(m[1])), glm::length(Vector3(m[2]))});
}

// Small deterministic hash for particle directions: the same burst looks the same every run.
float Hash01(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}
} // namespace

struct GlRenderer::GpuMesh
{
    GLuint vao = 0, vbo = 0, ebo = 0;
    struct Range
    {
        GLsizei first = 0, count = 0;
    };
    std::vector<Range> subMeshes;
    Bounds bounds;
    int vertexCount = 0;
    std::weak_ptr<void> owner; // procedural meshes: the shared mesh it was made from
    bool procedural = false;
    ~GpuMesh()
    {
        if (ebo) glDeleteBuffers(1, &ebo);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

struct GlRenderer::Texture
{
    GLuint id = 0;
    int width = 0, height = 0;
    ~Texture()
    {
        if (id) glDeleteTextures(1, &id);
    }
};

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer()
{
    m_meshes.clear();
    m_textures.clear();
    if (!m_ready) return;
    for (auto& [font, id] : m_fontTextures)
        glDeleteTextures(1, &id);
    glDeleteTextures(1, &m_whiteTexture);
    glDeleteBuffers(1, &m_instanceBuffer);
    glDeleteBuffers(1, &m_uiBuffer);
    glDeleteVertexArrays(1, &m_uiVao);
    glDeleteVertexArrays(1, &m_skyVao);
}

bool GlRenderer::Init(std::string& error)
{
    if (!m_lit.Build("lit", LIT_VS, LIT_FS, error) || !m_sky.Build("sky", SKY_VS, SKY_FS, error) ||
        !m_ui.Build("ui", UI_VS, UI_FS, error))
        return false;
    glGenBuffers(1, &m_instanceBuffer);
    glGenVertexArrays(1, &m_skyVao);
    glGenVertexArrays(1, &m_uiVao);
    glGenBuffers(1, &m_uiBuffer);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(20));
    glBindVertexArray(0);

    glGenTextures(1, &m_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The soft round shadow: a radial falloff kept as coverage, drawn as black.
    auto shadow = std::make_unique<Texture>();
    const int side = 64;
    std::vector<uint8_t> falloff(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            float dx = (x + 0.5f) / side * 2.0f - 1.0f, dy = (y + 0.5f) / side * 2.0f - 1.0f;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            falloff[y * side + x] = static_cast<uint8_t>(std::lround(255.0f * a * a * (3.0f - 2.0f * a)));
        }
    glGenTextures(1, &shadow->id);
    glBindTexture(GL_TEXTURE_2D, shadow->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side, side, 0, GL_RED, GL_UNSIGNED_BYTE, falloff.data());
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    shadow->width = shadow->height = side;
    m_textures["\x01shadow"] = std::move(shadow);
    m_ready = true;
    return true;
}

void GlRenderer::ReportOnce(const std::string& key, const std::string& message)
{
    if (m_reported.insert(key).second) Log::Error(message);
}

// ---------------------------------------------------------------- meshes

GlRenderer::GpuMesh* GlRenderer::Upload(const Mesh& mesh, const void* key)
{
    auto& slot = m_meshes[key];
    if (slot && slot->vertexCount == mesh.VertexCount()) return slot.get();
    auto gpu = std::make_unique<GpuMesh>();
    gpu->vertexCount = mesh.VertexCount();
    gpu->bounds = mesh.bounds;
    std::vector<float> interleaved;
    interleaved.reserve(mesh.vertices.size() * 6);
    for (size_t i = 0; i < mesh.vertices.size(); ++i)
    {
        const Vector3& p = mesh.vertices[i];
        Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : Vector3(0.0f, 1.0f, 0.0f);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    std::vector<uint32_t> indices;
    for (int s = 0; s < mesh.SubMeshCount(); ++s)
    {
        const auto& list = mesh.GetTriangles(s);
        GpuMesh::Range range{static_cast<GLsizei>(indices.size()), static_cast<GLsizei>(list.size())};
        // A list of nothing but one repeated index draws nothing; skip it outright.
        if (std::all_of(list.begin(), list.end(), [&](uint32_t i) { return i == list.front(); }))
            range.count = 0;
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    // The per-instance attributes come from the shared instance buffer, pointed at per draw.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    for (int a = 0; a < 6; ++a)
    {
        glEnableVertexAttribArray(3 + a);
        glVertexAttribDivisor(3 + a, 1);
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(a * 16));
    }
    glBindVertexArray(0);
    slot = std::move(gpu);
    return slot.get();
}

GlRenderer::GpuMesh* GlRenderer::BuiltinMesh(const std::string& shape)
{
    const Mesh* mesh = BuiltinShape(shape);
    return mesh ? Upload(*mesh, mesh) : nullptr;
}

void GlRenderer::DrawInstances(GpuMesh& mesh, int subMesh, const Instance* instances, size_t count)
{
    if (subMesh >= static_cast<int>(mesh.subMeshes.size()) || count == 0) return;
    const GpuMesh::Range& range = mesh.subMeshes[subMesh];
    if (range.count == 0) return;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Instance)), instances,
                 GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(range.first) * 4),
                            static_cast<GLsizei>(count));
    ++m_stats.drawCalls;
    m_stats.triangles += static_cast<int64_t>(range.count / 3) * static_cast<int64_t>(count);
}

// ---------------------------------------------------------------- frame

void GlRenderer::Render(World& world, int width, int height)
{
    m_stats = {};
    m_clock = world.time.time;
    // Procedural meshes whose owner is gone (a reloaded level) free their buffers.
    for (auto it = m_meshes.begin(); it != m_meshes.end();)
        if (it->second->procedural && it->second->owner.expired())
            it = m_meshes.erase(it);
        else
            ++it;

    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    std::vector<Camera*> cameras;
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->IsActiveAndEnabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    if (cameras.empty())
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* c : cameras)
        RenderCamera(world, *c, width, height);
    if (m_drawUi) DrawUi(world, width, height);
    glBindVertexArray(0);
}

void GlRenderer::RenderCamera(World& world, Camera& camera, int width, int height)
{
    const RenderSettings& rs = RenderSettings::Current();
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    float nearClip = std::max(camera.nearClipPlane, 0.001f);
    float farClip = std::max(camera.farClipPlane, nearClip + 0.01f);
    Matrix4x4 proj = glm::perspectiveLH_NO(camera.fieldOfView * DEG2RAD, aspect, nearClip, farClip);
    Matrix4x4 viewProj = proj * camera.View();
    Vector3 eye = camera.Object()->transform.Position();

    glDepthMask(GL_TRUE);
    const Color& bg = camera.backgroundColor;
    switch (camera.clearFlags)
    {
    case CameraClear::Skybox:
    case CameraClear::SolidColor:
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }

    // Beyond the end of linear fog everything is fog-coloured: not worth drawing.
    float cullDistance = farClip;
    if (rs.fog && rs.fogMode == FogMode::Linear) cullDistance = std::min(cullDistance, rs.fogEndDistance);
    CollectScene(world, eye, viewProj, cullDistance);

    Vector3 toLight(0.0f, 1.0f, 0.0f), lightColor(0.0f);
    float best = -1.0f;
    for (Light* l : world.FindObjectsOfType<Light>())
        if (l->IsActiveAndEnabled() && l->kind == LightKind::Directional && l->intensity > best)
        {
            best = l->intensity;
            toLight = -l->Object()->transform.Forward();
            lightColor = ToVec(l->color) * l->intensity;
        }

    m_lit.Use();
    glUniformMatrix4fv(m_lit.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(m_lit.Uniform("uEye"), 1, glm::value_ptr(eye));
    glUniform3fv(m_lit.Uniform("uToLight"), 1, glm::value_ptr(toLight));
    glUniform3fv(m_lit.Uniform("uLightColor"), 1, glm::value_ptr(lightColor));
    Vector3 ambient = ToVec(rs.ambientLight);
    glUniform3fv(m_lit.Uniform("uAmbient"), 1, glm::value_ptr(ambient));
    Vector3 fogColor = ToVec(rs.fogColor);
    glUniform3fv(m_lit.Uniform("uFogColor"), 1, glm::value_ptr(fogColor));
    Vector4 fog(rs.fog ? static_cast<float>(rs.fogMode) : -1.0f, rs.fogStartDistance, rs.fogEndDistance,
                rs.fogDensity);
    glUniform4fv(m_lit.Uniform("uFogV"), 1, glm::value_ptr(fog));
    glUniform3fv(m_lit.Uniform("uEyeV"), 1, glm::value_ptr(eye));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles listed clockwise as seen by the viewer face it.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    for (Batch& b : m_batches)
        DrawInstances(*b.mesh, b.subMesh, b.instances.data(), b.instances.size());

    CollectShadowsAndEffects(world, eye, viewProj);

    // Transparent surfaces far to near, each on its own, over what is already there.
    std::sort(m_transparent.begin(), m_transparent.end(),
              [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });
    m_lit.Use();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const TransparentItem& t : m_transparent)
        DrawInstances(*t.mesh, t.subMesh, &t.instance, 1);
    glDepthMask(GL_TRUE);

    DrawText3D(world, viewProj);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

void GlRenderer::DrawSky(const Camera& camera, const Matrix4x4& viewProj, const RenderSettings& rs)
{
    m_sky.Use();
    Matrix4x4 inv = glm::inverse(viewProj);
    Vector3 eye = camera.Object()->transform.Position();
    Vector3 top = ToVec(camera.backgroundColor);
    Vector3 horizon = rs.fog ? ToVec(rs.fogColor) : glm::mix(top, Vector3(1.0f), 0.45f);
    glUniformMatrix4fv(m_sky.Uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(m_sky.Uniform("uEye"), 1, glm::value_ptr(eye));
    glUniform3fv(m_sky.Uniform("uTop"), 1, glm::value_ptr(top));
    glUniform3fv(m_sky.Uniform("uHorizon"), 1, glm::value_ptr(horizon));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(m_skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_stats.drawCalls;
    ++m_stats.triangles;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}

void GlRenderer::CollectScene(World& world, const Vector3& eye, const Matrix4x4& viewProj, float cullDistance)
{
    for (Batch& b : m_batches)
        b.instances.clear();
    m_transparent.clear();
    Frustum frustum(viewProj);
    GpuMesh* placeholder = BuiltinMesh("cube");

    for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>())
    {
        if (!r->IsActiveAndEnabled()) continue;
        SceneObject& object = *r->Object();
        MeshFilter* filter = object.GetComponent<MeshFilter>();
        if (!filter) continue;
        GpuMesh* mesh = nullptr;
        bool broken = false;
        if (filter->sharedMesh)
        {
            mesh = Upload(*filter->sharedMesh, filter->sharedMesh.get());
            mesh->procedural = true;
            mesh->owner = filter->sharedMesh;
        }
        else if (!filter->shape.empty())
        {
            mesh = BuiltinMesh(filter->shape);
            if (!mesh)
            {
                ReportOnce("mesh:" + object.Path(),
                           fmt::format("render: {}: no shape \"{}\"; drawn as a magenta box", object.Path(),
                                       filter->shape));
                mesh = placeholder;
                broken = true;
            }
        }
        if (!mesh || mesh->vertexCount == 0) continue;

        const Matrix4x4& model = object.transform.LocalToWorld();
        Vector3 centre = TransformPoint(model, mesh->bounds.center);
        float radius = glm::length(mesh->bounds.extents) * MaxScale(model);
        float distance = glm::length(centre - eye);
        if (distance - radius > cullDistance || !frustum.Sphere(centre, radius)) continue;
        ++m_stats.meshObjects;

        int subMeshes = static_cast<int>(mesh->subMeshes.size());
        for (int s = 0; s < subMeshes; ++s)
        {
            Color color = r->color;
            float gloss = 0.2f, rim = 0.0f;
            bool unlit = false, transparent = false, missing = broken;
            if (!r->materials.empty())
            {
                // Extra sub-meshes without a material of their own are not drawn.
                if (s >= static_cast<int>(r->materials.size())) break;
                const Material* m = r->materials[s].get();
                if (!m)
                    missing = true;
                else
                {
                    color = m->color;
                    gloss = m->glossiness;
                    rim = m->rim;
                    unlit = m->unlit;
                    transparent = m->transparent;
                    if (m->missing)
                    {
                        missing = true;
                        ReportOnce("material:" + object.Path() + m->name,
                                   fmt::format("render: {}: no material \"{}\"; drawn magenta", object.Path(),
                                               m->name));
                    }
                }
            }
            if (missing) color = MAGENTA, unlit = false, transparent = false;
            transparent = transparent || color.a < 0.999f;
            Instance inst{
                model, {color.r, color.g, color.b, color.a}, {gloss, rim, unlit ? 1.0f : 0.0f, 0.0f}};
            if (transparent)
            {
                m_transparent.push_back({mesh, s, inst, distance});
                continue;
            }
            auto [it, added] = m_batchIndex.try_emplace(BatchKey(mesh, s), m_batches.size());
            if (added) m_batches.push_back({mesh, s, {}});
            m_batches[it->second].instances.push_back(inst);
        }
    }
    // Near first, so that the depth test spares the shading of what is hidden.
    for (Batch& b : m_batches)
        std::sort(b.instances.begin(), b.instances.end(),
                  [&](const Instance& a, const Instance& c) {
                      return glm::length(Vector3(a.model[3]) - eye) < glm::length(Vector3(c.model[3]) - eye);
                  });
    std::sort(m_batches.begin(), m_batches.end(),
              [&](const Batch& a, const Batch& b)
              {
                  if (a.instances.empty() || b.instances.empty())
                      return !a.instances.empty() && b.instances.empty();
                  return glm::length(Vector3(a.instances.front().model[3]) - eye) <
                         glm::length(Vector3(b.instances.front().model[3]) - eye);
              });
    m_batchIndex.clear();
    for (size_t k = 0; k < m_batches.size(); ++k)
        m_batchIndex[BatchKey(m_batches[k].mesh, m_batches[k].subMesh)] = k;
    // Batches left empty (a mesh no longer drawn, perhaps freed) are dropped with their key.
    size_t kept = 0;
    for (size_t i = 0; i < m_batches.size(); ++i)
        if (!m_batches[i].instances.empty())
        {
            if (kept != i) m_batches[kept] = std::move(m_batches[i]);
            ++kept;
        }
    if (kept != m_batches.size())
    {
        m_batches.resize(kept);
        m_batchIndex.clear();
        for (size_t k = 0; k < m_batches.size(); ++k)
            m_batchIndex[BatchKey(m_batches[k].mesh, m_batches[k].subMesh)] = k;
    }
}

void GlRenderer::CollectShadowsAndEffects(World& world, const Vector3& eye, const Matrix4x4& viewProj)
{
    // Soft shadows: darkening quads on the ground, drawn with blending after the opaque scene.
    m_uiVertices.clear();
    for (DropShadow* s : world.FindObjectsOfType<DropShadow>())
    {
        if (!s->IsActiveAndEnabled()) continue;
        Transform& t = s->Object()->transform;
        Transform* ground = t.Parent();
        for (int up = 1; ground && up < s->groundLevels; ++up)
            ground = ground->Parent();
        if (!ground) continue;
        Vector3 local = ground->InverseTransformPoint(t.Position());
        float height = std::max(local.y, 0.0f);
        float fade = s->fadeHeight > 0.0f ? std::clamp(1.0f - height / s->fadeHeight, 0.0f, 1.0f) : 1.0f;
        if (fade <= 0.0f) continue;
        float r = s->radius * t.LossyScale().x * (0.6f + 0.4f * fade);
        float a = s->opacity * fade;
        Vector3 c = ground->TransformPoint({local.x, 0.02f, local.z});
        Vector3 right = ground->TransformDirection({r, 0.0f, 0.0f});
        Vector3 fwd = ground->TransformDirection({0.0f, 0.0f, r});
        if (glm::length(c - eye) > 120.0f) continue;
        Vector3 p[4] = {c - right - fwd, c + right - fwd, c + right + fwd, c - right + fwd};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k : {0, 1, 2, 0, 2, 3})
            m_uiVertices.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], 0.0f, 0.0f, 0.05f, a});
    }
    if (!m_uiVertices.empty())
    {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        FlushUi(m_textures["\x01shadow"]->id, viewProj);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    // Particle bursts: small lit cubes flying out and shrinking, in the emitter's start colour.
    GpuMesh* cube = BuiltinMesh("cube");
    std::vector<Instance> particles;
    for (ParticleEmitter* e : world.FindObjectsOfType<ParticleEmitter>())
    {
        if (!e->IsActiveAndEnabled() || !e->playing || e->lifetime <= 0.0f) continue;
        float age = static_cast<float>(m_clock - e->playStartTime);
        if (age < 0.0f || age > e->lifetime) continue;
        float life = age / e->lifetime;
        Vector3 origin = e->Object()->transform.Position();
        if (glm::length(origin - eye) > 150.0f) continue;
        int count = std::clamp(e->burstCount, 0, 256);
        for (int i = 0; i < count; ++i)
        {
            uint32_t seed = static_cast<uint32_t>(i) * 3u + 1u;
            float u = Hash01(seed) * 2.0f - 1.0f, phi = Hash01(seed + 1) * 6.2831853f;
            float speed = e->startSpeed * (0.6f + 0.4f * Hash01(seed + 2));
            float s = std::sqrt(std::max(0.0f, 1.0f - u * u));
            Vector3 dir(s * std::cos(phi), std::fabs(u) * 0.8f + 0.2f, s * std::sin(phi));
            Vector3 pos = origin + dir * speed * age + Vector3(0.0f, -4.9f * age * age, 0.0f);
            float size = e->startSize * (1.0f - life);
            Matrix4x4 m = TRS(pos, Euler(age * 300.0f + i * 40.0f, i * 25.0f, 0.0f), Vector3(size));
            const Color& c = e->startColor;
            particles.push_back({m, {c.r, c.g, c.b, c.a * (1.0f - life * life)}, {0.3f, 0.0f, 0.0f, 0.0f}});
        }
    }
    if (!particles.empty() && cube)
    {
        m_lit.Use();
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        DrawInstances(*cube, 0, particles.data(), particles.size());
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

// ---------------------------------------------------------------- text and UI

Font& GlRenderer::FontFor(World& world, const std::string& path)
{
    const std::string& key = path.empty() ? std::string(Font::DEFAULT_PATH) : path;
    auto& slot = m_fonts[key];
    if (!slot)
    {
        if (key != Font::DEFAULT_PATH && !world.resources().Exists(key, ".ttf"))
        {
            ReportOnce("font:" + key, fmt::format("render: no font \"{}\"; using the default font", key));
            return FontFor(world, std::string());
        }
        slot = Font::Load(world.resources(), key);
    }
    return *slot;
}

unsigned GlRenderer::FontTexture(Font& font)
{
    auto& id = m_fontTextures[&font];
    if (id) return id;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.Atlas().data());
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

GlRenderer::Texture* GlRenderer::TextureFor(World& world, const std::string& path)
{
    auto& slot = m_textures[path];
    if (slot) return slot->id ? slot.get() : nullptr;
    slot = std::make_unique<Texture>();
    std::shared_ptr<Picture> picture = Picture::Load(world.resources(), path);
    if (!picture)
    {
        ReportOnce("sprite:" + path, fmt::format("render: no picture \"{}\"; drawn magenta", path));
        return nullptr;
    }
    glGenTextures(1, &slot->id);
    glBindTexture(GL_TEXTURE_2D, slot->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    slot->width = picture->width;
    slot->height = picture->height;
    return slot.get();
}

void GlRenderer::FlushUi(unsigned texture, const Matrix4x4& projection)
{
    if (m_uiVertices.empty()) return;
    m_ui.Use();
    glUniformMatrix4fv(m_ui.Uniform("uProj"), 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1i(m_ui.Uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uiVertices.size() * sizeof(UiVertex)),
                 m_uiVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_uiVertices.size()));
    ++m_stats.drawCalls;
    m_stats.triangles += static_cast<int64_t>(m_uiVertices.size() / 3);
    m_stats.uiQuads += static_cast<int>(m_uiVertices.size() / 6);
    m_uiVertices.clear();
}

void GlRenderer::DrawText3D(World& world, const Matrix4x4& viewProj)
{
    std::vector<GlyphQuad> quads;
    for (Text3D* t : world.FindObjectsOfType<Text3D>())
    {
        if (!t->IsActiveAndEnabled() || t->text.empty()) continue;
        Font& font = FontFor(world, std::string());
        quads.clear();
        // Centred on the object, one unit of `size` per capital height.
        float size = t->size / std::max(font.Ascent(1.0f), 0.01f);
        float width = font.Measure(t->text, size);
        font.Layout(t->text, size, -width * 0.5f, -font.Ascent(size) * 0.5f, quads);
        const Matrix4x4& m = t->Object()->transform.LocalToWorld();
        const Color& c = t->color;
        for (const GlyphQuad& q : quads)
        {
            Vector3 p[4] = {TransformPoint(m, {q.x0, q.y0, 0}), TransformPoint(m, {q.x1, q.y0, 0}),
                            TransformPoint(m, {q.x1, q.y1, 0}), TransformPoint(m, {q.x0, q.y1, 0})};
            const float uv[4][2] = {{q.u0, q.v1}, {q.u1, q.v1}, {q.u1, q.v0}, {q.u0, q.v0}};
            for (int k : {0, 1, 2, 0, 2, 3})
                m_uiVertices.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], c.r, c.g, c.b, c.a});
        }
        glEnable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        FlushUi(FontTexture(font), viewProj);
        glDepthMask(GL_TRUE);
    }
}

void GlRenderer::DrawUi(World& world, int width, int height)
{
    const auto& entries = UISystem::Of(world).DrawList();
    if (entries.empty()) return;
    Matrix4x4 projection =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);

    unsigned boundTexture = m_whiteTexture;
    Rect boundClip{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    glScissor(0, 0, width, height);
    std::vector<GlyphQuad> quads;

    auto use = [&](unsigned texture, const Rect& clip)
    {
        if (texture == boundTexture && clip == boundClip) return;
        FlushUi(boundTexture, projection);
        boundTexture = texture;
        if (!(clip == boundClip))
        {
            boundClip = clip;
            glScissor(static_cast<GLint>(std::floor(clip.x)), static_cast<GLint>(std::floor(clip.y)),
                      static_cast<GLsizei>(std::ceil(clip.width)),
                      static_cast<GLsizei>(std::ceil(clip.height)));
        }
    };
    auto quad = [&](const Matrix4x4& m, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                    float v1, const Color& c)
    {
        Vector3 p[4] = {TransformPoint(m, {x0, y0, 0}), TransformPoint(m, {x1, y0, 0}),
                        TransformPoint(m, {x1, y1, 0}), TransformPoint(m, {x0, y1, 0})};
        const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        for (int k : {0, 1, 2, 0, 2, 3})
            m_uiVertices.push_back({p[k].x, p[k].y, 0.0f, uv[k][0], uv[k][1], c.r, c.g, c.b, c.a});
    };

    for (const UISystem::Entry& e : entries)
    {
        if (!e.rect || e.alpha <= 0.0f) continue;
        SceneObject& object = *e.object;
        // Scroll views clip what lies inside their viewport.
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
        if (!clip.HasArea()) continue;
        const Rect& r = e.rect->LaidOutRect();
        const Matrix4x4& m = object.transform.LocalToWorld();
        // A control that cannot be used now reads as greyed out.
        UIButton* button = object.GetComponentInParent<UIButton>();
        bool dimmed = !e.interactable || (button && !button->interactable);

        for (const auto& component : object.Components())
        {
            if (auto* pic = dynamic_cast<UIPicture*>(component.get()))
            {
                if (!pic->IsActiveAndEnabled()) continue;
                Color c = pic->color;
                c.a *= e.alpha;
                if (dimmed) c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a * 0.6f};
                unsigned texture = m_whiteTexture;
                if (!pic->sprite.empty())
                {
                    if (Texture* tex = TextureFor(world, pic->sprite))
                        texture = tex->id;
                    else
                        c = MAGENTA;
                }
                if (c.a <= 0.0f) continue;
                use(texture, clip);
                float fill = pic->FillAmount();
                if (fill <= 0.0f) continue;
                float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
                if (pic->fillMethod == UIFillMethod::Radial360 && fill < 1.0f)
                {
                    // A fan from the centre sweeping `fill` of a turn from the origin side.
                    const float start[4] = {-1.5707963f, 0.0f, 1.5707963f, 3.1415926f};
                    float a0 = start[std::clamp(pic->fillOrigin, 0, 3)];
                    float sweep = fill * 6.2831853f * (pic->fillClockwise ? -1.0f : 1.0f);
                    int steps = std::max(2, static_cast<int>(std::ceil(fill * 48.0f)));
                    Vector2 centre = r.Center();
                    float hx = r.width * 0.5f, hy = r.height * 0.5f;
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
                            Vector3 w = TransformPoint(m, {p.x, p.y, 0});
                            float u = (p.x - x0) / std::max(r.width, 0.001f),
                                  v = 1.0f - (p.y - y0) / std::max(r.height, 0.001f);
                            m_uiVertices.push_back({w.x, w.y, 0.0f, u, v, c.r, c.g, c.b, c.a});
                        }
                    }
                    continue;
                }
                float u0 = 0.0f, u1 = 1.0f, v0 = 1.0f, v1 = 0.0f;
                if (fill < 1.0f && pic->fillMethod == UIFillMethod::Horizontal)
                {
                    if (pic->fillOrigin == 1)
                        x0 = x1 - r.width * fill, u0 = 1.0f - fill;
                    else
                        x1 = x0 + r.width * fill, u1 = fill;
                }
                else if (fill < 1.0f && pic->fillMethod == UIFillMethod::Vertical)
                {
                    if (pic->fillOrigin == 1)
                        y0 = y1 - r.height * fill, v0 = fill;
                    else
                        y1 = y0 + r.height * fill, v1 = 1.0f - fill;
                }
                quad(m, x0, y0, x1, y1, u0, v0, u1, v1, c);
            }
            else if (auto* text = dynamic_cast<UIText*>(component.get()))
            {
                if (!text->IsActiveAndEnabled() || text->text.empty()) continue;
                Color c = text->color;
                c.a *= e.alpha;
                if (dimmed) c.a *= 0.6f;
                if (c.a <= 0.0f) continue;
                Font& font = FontFor(world, text->font);
                use(FontTexture(font), clip);
                float size = static_cast<float>(text->fontSize);
                // Lines split at '\n'; the block is placed in the rectangle by the alignment.
                std::vector<std::string_view> lines;
                std::string_view all = text->text;
                for (size_t start = 0;;)
                {
                    size_t end = all.find('\n', start);
                    lines.push_back(all.substr(start, end == std::string_view::npos ? end : end - start));
                    if (end == std::string_view::npos) break;
                    start = end + 1;
                }
                float lineHeight = font.LineHeight(size);
                float blockHeight = font.Ascent(size) + font.Descent(size) + lineHeight * (lines.size() - 1);
                int align = static_cast<int>(text->alignment);
                int column = align % 3, row = align / 3;
                float top = row == 0   ? r.y + r.height
                            : row == 1 ? r.y + (r.height + blockHeight) * 0.5f
                                       : r.y + blockHeight;
                quads.clear();
                for (size_t i = 0; i < lines.size(); ++i)
                {
                    float w = font.Measure(lines[i], size);
                    float x = column == 0   ? r.x
                              : column == 1 ? r.x + (r.width - w) * 0.5f
                                            : r.x + r.width - w;
                    float baseline = top - font.Ascent(size) - lineHeight * i;
                    font.Layout(lines[i], size, x, baseline, quads);
                }
                for (const GlyphQuad& q : quads)
                    quad(m, q.x0, q.y0, q.x1, q.y1, q.u0, q.v1, q.u1, q.v0, c);
            }
        }
    }
    FlushUi(boundTexture, projection);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}
} // namespace sq
