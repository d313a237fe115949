/*
 * Both routes draw the renderer's frame first and the debug GUI over it. Draw goes through the
 * offscreen target and resolves it, while DrawToWindow takes that route only when samples are
 * requested.
 */
#include "platform/render/gl/GlView.h"

#include <epoxy/gl.h>

namespace sq
{
bool GlView::Init(std::string& error)
{
    return m_renderer.Init(error);
}

bool GlView::Draw(World& world, int width, int height)
{
    // The size is tested first, so a 0 x 600 window never reaches Resize.
    if (width <= 0 || height <= 0 || !m_target.Resize(width, height, m_samples)) return false;
    m_target.Bind();
    m_renderer.Render(world, width, height);
    m_debugGui.Draw(world, width, height);
    m_target.Resolve();
    return true;
}

bool GlView::DrawToWindow(World& world, int width, int height)
{
    if (m_samples > 0)
    {
        if (!Draw(world, width, height)) return false;
        m_target.BlitToWindow(width, height);
        return true;
    }
    if (width <= 0 || height <= 0) return false;
    // An earlier frame may have left another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_renderer.Render(world, width, height);
    m_debugGui.Draw(world, width, height);
    return true;
}
} // namespace sq
