#include "platform/render/gl/GlView.h"

namespace sq
{
bool GlView::Init(std::string& error)
{
    return m_renderer.Init(error);
}

bool GlView::Draw(World& world, int width, int height)
{
    if (width <= 0 || height <= 0 || !m_target.Resize(width, height, m_samples)) return false;
    m_target.Bind();
    m_renderer.Render(world, width, height);
    m_target.Resolve();
    return true;
}
} // namespace sq
