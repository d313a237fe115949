#include "platform/render/gl/GlRenderer.h"

#include "platform/render/gl/Passes.h"
#include "platform/scene/World.h"

#include <epoxy/gl.h>

namespace sq
{
GlRenderer::GlRenderer() = default;
GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(std::string& error)
{
    return m_device.Init(error);
}

void GlRenderer::Render(World& world, int width, int height)
{
    m_collect.Collect(world, width, height, m_assets, m_lists);
    if (m_lists.drawUi)
        m_ui.Collect(world, width, height, m_assets, m_lists.ui);
    else
        m_lists.ui.runs.clear();
    // Procedural meshes that neither the world nor this frame holds (a reloaded level) free their buffers.
    m_device.FreeOrphanMeshes();

    m_device.Stats() = {};
    m_device.BeginFrame();
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    // A screen's dim, drawn as a change of the scene's colours: the clear and the sky here, the
    // rest by the shaders.
    const Vector4 tint = m_lists.drawUi ? m_lists.ui.sceneTint : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    auto tinted = [&tint](const Vector3& c) { return glm::clamp(c, 0.0f, 1.0f) * tint.a + Vector3{tint}; };
    m_device.SetTint(tint);
    // An opaque screen over the whole window hides the world: its colour is all there is to draw.
    const size_t cameras = tint.a > 0.0f ? m_lists.cameraCount : 0;
    if (cameras == 0)
    {
        glClearColor(tint.r, tint.g, tint.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (size_t i = 0; i < cameras; ++i)
    {
        CameraLists& camera = m_lists.cameras[i];
        if (tint != Vector4{0.0f, 0.0f, 0.0f, 1.0f})
        {
            Vector3 bg = tinted({camera.background.r, camera.background.g, camera.background.b});
            camera.background = {bg.r, bg.g, bg.b, camera.background.a};
            camera.sky.top = tinted(camera.sky.top);
            camera.sky.horizon = tinted(camera.sky.horizon);
        }
        ClearCamera(camera);
        if (m_lists.drawUi) DrawUiOccluders(m_device, m_lists.ui);
        DrawOpaquePass(m_device, camera);
        DrawSkyPass(m_device, camera);
        DrawShadowPass(m_device, camera);
        DrawParticlePass(m_device, camera);
        DrawTransparentPass(m_device, camera);
    }
    m_device.SetTint({0.0f, 0.0f, 0.0f, 1.0f});
    DrawUiPass(m_device, m_lists.ui);
    glBindVertexArray(0);
    m_stats = m_device.Stats();
    m_stats.meshObjects = m_lists.meshObjects;
}
} // namespace sq
