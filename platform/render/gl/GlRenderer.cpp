#include "platform/render/gl/GlRenderer.h"

#include "platform/render/gl/Passes.h"
#include "platform/render/gl/UiCollect.h"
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
        CollectUi(world, width, height, m_assets, m_lists.ui);
    else
        m_lists.ui.runs.clear();
    // Procedural meshes that neither the world nor this frame holds (a reloaded level) free their buffers.
    m_device.FreeOrphanMeshes();

    m_device.Stats() = {};
    m_device.BeginFrame();
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    if (m_lists.cameraCount == 0)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (size_t i = 0; i < m_lists.cameraCount; ++i)
    {
        const CameraLists& camera = m_lists.cameras[i];
        ClearCamera(camera);
        DrawOpaquePass(m_device, camera);
        DrawSkyPass(m_device, camera);
        DrawShadowPass(m_device, camera);
        DrawParticlePass(m_device, camera);
        DrawTransparentPass(m_device, camera);
    }
    DrawUiPass(m_device, m_lists.ui);
    glBindVertexArray(0);
    m_stats = m_device.Stats();
    m_stats.meshObjects = m_lists.meshObjects;
}
} // namespace sq
