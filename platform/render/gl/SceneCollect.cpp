#include "platform/render/gl/SceneCollect.h"

#include "platform/render/DropShadow.h"
#include "platform/render/Font.h"
#include "platform/render/Renderers.h"
#include "platform/render/Shapes.h"
#include "platform/render/gl/RenderAssets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UIModel.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace sq
{
// Normals turn with the inverse transpose; worked out once per instance, not once per vertex.
MeshInstance::MeshInstance(const Matrix4x4& m, const Vector4& c, const Vector4& p)
    : model(m), color(c), params(p)
{
    glm::mat3 n = glm::inverseTranspose(glm::mat3(m));
    for (int i = 0; i < 3; ++i)
        normal[i] = Vector4(n[i], 0.0f);
}

namespace
{
const Color MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
// Shadows and particles further away than this are too small to see.
constexpr float SHADOW_DISTANCE = 120.0f;
constexpr float PARTICLE_DISTANCE = 150.0f;
// Particles catch the light a little: the glossy look.
constexpr float PARTICLE_GLOSS = 0.3f;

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

// A mesh this large (bounding radius) is ground, water or road: drawn after everything it lies under.
constexpr float BACKDROP_RADIUS = 40.0f;
// A round built-in shape whose bounding sphere is under this many pixels in radius on screen is
// drawn with about half its rows and columns: its outline moves by under half a pixel, even stretched
// at the screen's corners, and the driver sets up and rasterises a quarter to a third of the
// triangles.
constexpr float COARSE_BELOW_PIXELS = 16.0f;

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

// Clips the screen to where the view looks above the horizon. A far-plane point of the screen is an
// affine function of its NDC position (the perspective divide is the same all over the far plane),
// so the height of the view direction is too, and "above" is a half-plane of the screen.
void SkyAboveHorizon(SkyLook& sky, const Vector3& eye)
{
    const Matrix4x4& m = sky.invViewProj;
    auto above = [&](const Vector2& p)
    {
        Vector4 far = m * Vector4(p.x, p.y, 1.0f, 1.0f);
        return (far.y - eye.y * far.w) * (far.w < 0.0f ? -1.0f : 1.0f);
    };
    const Vector2 screen[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    sky.cornerCount = 0;
    for (int i = 0; i < 4; ++i)
    {
        const Vector2& a = screen[i];
        const Vector2& b = screen[(i + 1) % 4];
        float ha = above(a), hb = above(b);
        if (ha >= 0.0f) sky.corners[sky.cornerCount++] = a;
        if ((ha >= 0.0f) != (hb >= 0.0f)) sky.corners[sky.cornerCount++] = a + (b - a) * (ha / (ha - hb));
    }
    if (sky.cornerCount < 3) sky.cornerCount = 0;
}

// Cuts (MeshBatch::cuts) for instances of one backdrop mesh in draw order: where a later instance
// is the same box moved along one of its axes and overlaps an earlier one, the earlier one is cut
// off a little inside the later one (the margin keeps the seam covered). Empty when nothing is cut.
void CutOverlaps(const Mesh& mesh, const std::vector<MeshInstance>& instances, std::vector<Vector4>& cuts)
{
    constexpr float MARGIN = 0.25f;
    const Vector4 none{0.0f, 0.0f, 0.0f, 1.0f};
    cuts.assign(2 * instances.size(), none);
    bool any = false;
    const Vector3 e = mesh.bounds.extents;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const Matrix4x4& a = instances[i].model;
        const glm::mat3 axes(a);
        if (std::fabs(glm::determinant(axes)) < 1e-6f) continue;
        const glm::mat3 toLocal = glm::inverse(axes);
        int made = 0;
        for (size_t j = i + 1; j < instances.size() && made < 2; ++j)
        {
            const Matrix4x4& b = instances[j].model;
            if (glm::mat3(b) != axes) continue;
            const Vector3 step = toLocal * (Vector3(b[3]) - Vector3(a[3]));
            for (int k = 0; k < 3; ++k)
            {
                const int u = (k + 1) % 3, v = (k + 2) % 3;
                if (std::fabs(step[u]) > 1e-4f * e[u] || std::fabs(step[v]) > 1e-4f * e[v] ||
                    std::fabs(step[k]) >= 2.0f * e[k] || step[k] == 0.0f)
                    continue;
                // From the earlier box towards the later one; the later box's near face, then the margin.
                const Vector3 axis = Vector3(a[k]) * (step[k] > 0.0f ? 1.0f : -1.0f);
                const Vector3 n = glm::normalize(axis);
                const Vector3 centre = TransformPoint(b, mesh.bounds.center);
                const Vector3 face = centre - axis * e[k] + n * MARGIN;
                cuts[2 * i + made++] = Vector4(-n, glm::dot(n, face));
                any = true;
                break;
            }
        }
    }
    if (!any) cuts.clear();
}

// A sub-mesh of a mesh laid out in rows with only the given pairs of rows (first and last row of
// each, the rows between left out), and then whatever follows the pairs.
void JoinedTriangles(const Mesh& mesh, int subMesh, const std::vector<uint32_t>& pairs,
                     std::vector<uint32_t>& out)
{
    const std::vector<uint32_t>& list = mesh.GetTriangles(subMesh);
    const size_t n = static_cast<size_t>(mesh.rows.pairIndices[subMesh]);
    const uint32_t per = static_cast<uint32_t>(mesh.rows.vertices);
    out.clear();
    for (size_t p = 0; p + 1 < pairs.size(); p += 2)
        for (size_t k = 0; k < n; ++k)
            out.push_back(list[k] < per ? pairs[p] * per + list[k] : pairs[p + 1] * per + list[k] - per);
    out.insert(out.end(), list.begin() + static_cast<std::ptrdiff_t>(n * (mesh.rows.count - 1)), list.end());
}

void CollectShadows(World& world, const Vector3& eye, std::vector<QuadVertex>& out)
{
    // Soft shadows: darkening quads on the ground, blended over the opaque scene.
    out.clear();
    for (DropShadow* s : world.FindObjectsOfType<DropShadow>())
    {
        if (!s->IsActiveAndEnabled() || s->Object()->layer == UIModel::UI_LAYER) continue;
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
        if (glm::length(c - eye) > SHADOW_DISTANCE) continue;
        Vector3 p[4] = {c - right - fwd, c + right - fwd, c + right + fwd, c - right + fwd};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k : {0, 1, 2, 0, 2, 3})
            out.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], 0.0f, 0.0f, 0.05f, a});
    }
}

void CollectParticles(World& world, const Vector3& eye, std::vector<MeshInstance>& out)
{
    // Particle bursts: small lit cubes flying out and shrinking, in the emitter's start colour.
    out.clear();
    double gameTime = world.time.time;
    for (ParticleEmitter* e : world.FindObjectsOfType<ParticleEmitter>())
    {
        if (!e->IsActiveAndEnabled() || !e->playing || e->lifetime <= 0.0f) continue;
        float age = static_cast<float>(gameTime - e->playStartTime);
        if (age < 0.0f || age > e->lifetime) continue;
        float life = age / e->lifetime;
        Vector3 origin = e->Object()->transform.Position();
        if (glm::length(origin - eye) > PARTICLE_DISTANCE) continue;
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
            out.push_back(
                {m, {c.r, c.g, c.b, c.a * (1.0f - life * life)}, {PARTICLE_GLOSS, 0.0f, 0.0f, 0.0f}});
        }
    }
}

void CollectText(World& world, RenderAssets& assets, CameraLists& out)
{
    out.text.clear();
    out.textRuns.clear();
    std::vector<GlyphQuad> quads;
    for (Text3D* t : world.FindObjectsOfType<Text3D>())
    {
        if (!t->IsActiveAndEnabled() || t->text.empty()) continue;
        const Font& font = assets.FontFor(world, std::string());
        quads.clear();
        // Centred on the object, one unit of `size` per capital height.
        float size = t->size / std::max(font.Ascent(1.0f), 0.01f);
        float width = font.Measure(t->text, size);
        font.Layout(t->text, size, -width * 0.5f, -font.Ascent(size) * 0.5f, quads);
        const Matrix4x4& m = t->Object()->transform.LocalToWorld();
        const Color& c = t->color;
        size_t first = out.text.size();
        for (const GlyphQuad& q : quads)
        {
            Vector3 p[4] = {TransformPoint(m, {q.x0, q.y0, 0}), TransformPoint(m, {q.x1, q.y0, 0}),
                            TransformPoint(m, {q.x1, q.y1, 0}), TransformPoint(m, {q.x0, q.y1, 0})};
            const float uv[4][2] = {{q.u0, q.v1}, {q.u1, q.v1}, {q.u1, q.v0}, {q.u0, q.v0}};
            for (int k : {0, 1, 2, 0, 2, 3})
                out.text.push_back({p[k].x, p[k].y, p[k].z, uv[k][0], uv[k][1], c.r, c.g, c.b, c.a});
        }
        out.textRuns.push_back({{TextureRef::Kind::Font, &font}, {}, first, out.text.size() - first});
    }
}
} // namespace

size_t SceneCollect::BatchKeyHash::operator()(const BatchKey& k) const
{
    size_t h = std::hash<const void*>()(k.mesh);
    h ^= (static_cast<size_t>(k.subMesh) << 3 | static_cast<size_t>(k.look) << 1 | (k.backdrop ? 1u : 0u)) +
         0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

void SceneCollect::Collect(World& world, int width, int height, RenderAssets& assets, FrameLists& out)
{
    std::vector<Camera*> cameras;
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->IsActiveAndEnabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    if (out.cameras.size() < cameras.size()) out.cameras.resize(cameras.size());
    out.cameraCount = cameras.size();
    out.meshObjects = 0;
    for (size_t i = 0; i < cameras.size(); ++i)
        CollectCamera(world, *cameras[i], width, height, assets, out.cameras[i], out.meshObjects);
}

void SceneCollect::CollectCamera(World& world, Camera& camera, int width, int height, RenderAssets& assets,
                                 CameraLists& out, int& meshObjects)
{
    const RenderSettings& rs = RenderSettings::Current();
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    float nearClip = std::max(camera.nearClipPlane, 0.001f);
    float farClip = std::max(camera.farClipPlane, nearClip + 0.01f);
    Matrix4x4 proj = glm::perspectiveLH_NO(camera.fieldOfView * DEG2RAD, aspect, nearClip, farClip);
    out.viewProj = proj * camera.View();
    out.eye = camera.Object()->transform.Position();
    out.clear = camera.clearFlags;
    out.background = camera.backgroundColor;

    SkyLook& sky = out.sky;
    sky.gradient = camera.clearFlags == CameraClear::Skybox ||
                   (camera.clearFlags == CameraClear::SolidColor && camera.backgroundColor.a >= 1.0f);
    sky.invViewProj = glm::inverse(out.viewProj);
    sky.top = ToVec(camera.backgroundColor);
    sky.horizon = rs.fog ? ToVec(rs.fogColor) : glm::mix(sky.top, Vector3(1.0f), 0.45f);
    SkyAboveHorizon(sky, out.eye);

    SceneLook& look = out.look;
    look = SceneLook{};
    float best = -1.0f;
    for (Light* l : world.FindObjectsOfType<Light>())
        if (l->IsActiveAndEnabled() && l->kind == LightKind::Directional && l->intensity > best)
        {
            best = l->intensity;
            look.toLight = -l->Object()->transform.Forward();
            look.lightColor = ToVec(l->color) * l->intensity;
        }
    look.ambient = ToVec(rs.ambientLight);
    look.fogColor = ToVec(rs.fogColor);
    look.fog = rs.fog;
    look.fogShape = {static_cast<float>(rs.fogMode), rs.fogStartDistance, rs.fogEndDistance, rs.fogDensity};

    // Beyond the end of linear fog everything is fog-coloured: not worth drawing.
    float cullDistance = farClip;
    if (rs.fog && rs.fogMode == FogMode::Linear) cullDistance = std::min(cullDistance, rs.fogEndDistance);
    float pixelsPerUnit = 0.5f * static_cast<float>(height) / std::tan(0.5f * camera.fieldOfView * DEG2RAD);
    CollectMeshes(world, out.viewProj, cullDistance, pixelsPerUnit,
                  {static_cast<float>(width), static_cast<float>(height)}, assets, out, meshObjects);
    CollectShadows(world, out.eye, out.shadows);
    CollectParticles(world, out.eye, out.particles);
    CollectText(world, assets, out);
}

bool SceneCollect::JoinRows(const Mesh& mesh, const Matrix4x4& clipFromMesh, const Vector2& screen)
{
    const Mesh::Rows& rows = mesh.rows;
    const size_t count = static_cast<size_t>(std::max(rows.count, 0));
    const size_t per = static_cast<size_t>(std::max(rows.vertices, 0));
    if (count < 2 || per == 0 || count * per > mesh.vertices.size() ||
        rows.pairIndices.size() != static_cast<size_t>(mesh.SubMeshCount()))
        return false;
    for (int s = 0; s < mesh.SubMeshCount(); ++s)
    {
        const size_t n = static_cast<size_t>(std::max(rows.pairIndices[s], 0));
        const std::vector<uint32_t>& list = mesh.GetTriangles(s);
        if (n % 3 != 0 || list.size() < n * (count - 1)) return false;
        for (size_t k = 0; k < n; ++k)
            if (list[k] >= 2 * per) return false;
    }
    m_rowPoints.resize(count * per);
    m_rowOutside.resize(count);
    for (size_t r = 0; r < count; ++r)
    {
        uint8_t outside = 0x3f;
        for (size_t k = 0; k < per; ++k)
        {
            const Vector4 c = clipFromMesh * Vector4(mesh.vertices[r * per + k], 1.0f);
            m_rowPoints[r * per + k] = c;
            outside &= static_cast<uint8_t>((c.x < -c.w) | (c.x > c.w) << 1 | (c.y < -c.w) << 2 |
                                            (c.y > c.w) << 3 | (c.z < -c.w) << 4 | (c.z > c.w) << 5);
        }
        m_rowOutside[r] = outside;
    }
    // Row `r` may be left out of a pair that starts at row `first` when each of its vertices lies
    // within this of the same vertex of `first` on screen: the edges then move by no more.
    constexpr float JOIN_WITHIN_PIXELS = 1.0f;
    const Vector2 half = 0.5f * screen;
    auto near = [&](size_t first, size_t r)
    {
        for (size_t k = 0; k < per; ++k)
        {
            const Vector4& a = m_rowPoints[first * per + k];
            const Vector4& b = m_rowPoints[r * per + k];
            // Behind or beside the eye the screen says nothing of the distance.
            if (a.w < 1e-3f || b.w < 1e-3f) return false;
            const Vector2 d = (Vector2(b) / b.w - Vector2(a) / a.w) * half;
            if (d.x * d.x + d.y * d.y > JOIN_WITHIN_PIXELS * JOIN_WITHIN_PIXELS) return false;
        }
        return true;
    };
    // A pair whose vertices all lie beyond one plane of the view is not drawn.
    auto seen = [&](size_t r) { return (m_rowOutside[r] & m_rowOutside[r + 1]) == 0; };
    m_rowPairs.clear();
    for (size_t r = 0; r + 1 < count;)
    {
        if (!seen(r))
        {
            ++r;
            continue;
        }
        size_t last = r + 1;
        while (last + 1 < count && seen(last) && near(r, last))
            ++last;
        m_rowPairs.push_back(static_cast<uint32_t>(r));
        m_rowPairs.push_back(static_cast<uint32_t>(last));
        r = last;
    }
    return true;
}

void SceneCollect::CollectMeshes(World& world, const Matrix4x4& viewProj, float cullDistance,
                                 float pixelsPerUnit, const Vector2& screen, RenderAssets& assets,
                                 CameraLists& out, int& meshObjects)
{
    const Vector3& eye = out.eye;
    std::vector<MeshBatch>& batches = out.opaque;
    m_batchIndex.clear();
    for (size_t k = 0; k < batches.size(); ++k)
    {
        batches[k].instances.clear();
        batches[k].indices.clear();
        batches[k].cuts.clear();
        batches[k].owner.reset();
        const MeshBatch& b = batches[k];
        m_batchIndex[{b.mesh, b.subMesh, b.look, b.backdrop}] = k;
    }
    out.transparent.clear();
    Frustum frustum(viewProj);
    const Mesh* placeholder = BuiltinShape("cube");

    for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>())
    {
        if (!r->IsActiveAndEnabled()) continue;
        SceneObject& object = *r->Object();
        // Models shown inside screens are the UI pass's to draw, in their rectangles.
        if (object.layer == UIModel::UI_LAYER) continue;
        MeshFilter* filter = object.GetComponent<MeshFilter>();
        if (!filter) continue;
        const Mesh* mesh = nullptr;
        std::shared_ptr<const Mesh> owner;
        bool broken = false;
        if (filter->sharedMesh)
        {
            mesh = filter->sharedMesh.get();
            owner = filter->sharedMesh;
        }
        else if (!filter->shape.empty())
        {
            mesh = BuiltinShape(filter->shape);
            if (!mesh)
            {
                assets.ReportOnce("mesh:" + object.Path(),
                                  fmt::format("render: {}: no shape \"{}\"; drawn as a magenta box",
                                              object.Path(), filter->shape));
                mesh = placeholder;
                broken = true;
            }
        }
        if (!mesh || mesh->VertexCount() == 0) continue;

        const Matrix4x4& model = object.transform.LocalToWorld();
        Vector3 centre = TransformPoint(model, mesh->bounds.center);
        float radius = glm::length(mesh->bounds.extents) * MaxScale(model);
        float distance = glm::length(centre - eye);
        if (distance - radius > cullDistance || !frustum.Sphere(centre, radius)) continue;
        ++meshObjects;
        bool backdrop = radius > BACKDROP_RADIUS;
        const Mesh* coarse =
            radius * pixelsPerUnit < COARSE_BELOW_PIXELS * distance ? CoarseShape(mesh) : nullptr;
        const bool joined = mesh->rows.count > 0 && JoinRows(*mesh, viewProj * model, screen);

        int subMeshes = mesh->SubMeshCount();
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
                        assets.ReportOnce("material:" + object.Path() + m->name,
                                          fmt::format("render: {}: no material \"{}\"; drawn magenta",
                                                      object.Path(), m->name));
                    }
                }
            }
            if (missing) color = MAGENTA, unlit = false, transparent = false;
            transparent = transparent || color.a < 0.999f;
            MeshInstance inst{model, {color.r, color.g, color.b, color.a}, {gloss, rim, 0.0f, 0.0f}};
            LitLook look = LookOf(unlit, gloss, rim);
            // A highlight follows the normals between the vertices: opaque glossy surfaces (the
            // blob) keep every row. A see-through glossy ball that small (a far pickup) is mostly
            // the road behind it, and its highlight a few pixels that move by a pixel at most.
            const Mesh* drawn = coarse && (look != LitLook::Glossy || transparent) ? coarse : mesh;
            if (transparent)
            {
                out.transparent.push_back({drawn, owner, s, look, inst, distance});
                continue;
            }
            auto [it, added] = m_batchIndex.try_emplace({drawn, s, look, backdrop}, batches.size());
            if (added) batches.push_back({drawn, nullptr, s, look, backdrop, {}});
            MeshBatch& batch = batches[it->second];
            if (!batch.owner) batch.owner = owner;
            if (joined && mesh->rows.pairIndices[s] > 0 && batch.instances.empty())
            {
                JoinedTriangles(*mesh, s, m_rowPairs, batch.indices);
                if (batch.indices.empty()) continue; // none of it in view
            }
            else
                batch.indices.clear(); // more than one instance: each drawn whole
            batch.instances.push_back(inst);
        }
    }
    // Near first, so that the depth test spares the shading of what is hidden.
    for (MeshBatch& b : batches)
    {
        std::sort(b.instances.begin(), b.instances.end(),
                  [&](const MeshInstance& a, const MeshInstance& c) {
                      return glm::length(Vector3(a.model[3]) - eye) < glm::length(Vector3(c.model[3]) - eye);
                  });
        if (b.backdrop && b.instances.size() > 1 && b.indices.empty())
            CutOverlaps(*b.mesh, b.instances, b.cuts);
    }
    std::sort(batches.begin(), batches.end(),
              [&](const MeshBatch& a, const MeshBatch& b)
              {
                  if (a.instances.empty() || b.instances.empty())
                      return !a.instances.empty() && b.instances.empty();
                  if (a.backdrop != b.backdrop) return b.backdrop;
                  return glm::length(Vector3(a.instances.front().model[3]) - eye) <
                         glm::length(Vector3(b.instances.front().model[3]) - eye);
              });
    // Batches left empty (a mesh no longer drawn, perhaps freed) are dropped.
    batches.erase(std::remove_if(batches.begin(), batches.end(),
                                 [](const MeshBatch& b) { return b.instances.empty(); }),
                  batches.end());
    // Transparent surfaces far to near, each on its own, over what is already there.
    std::sort(out.transparent.begin(), out.transparent.end(),
              [](const TransparentDraw& a, const TransparentDraw& b) { return a.distance > b.distance; });
}
} // namespace sq
