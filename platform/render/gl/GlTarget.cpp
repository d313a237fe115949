/*
 * Keeps an offscreen framebuffer with colour and depth, multisampled where possible, and a
 * single-sampled colour copy of the same size. A frame goes through Resize, Bind, the drawing,
 * then Resolve; BlitToWindow and ReadRgba read only the resolved copy, so they show whatever the
 * last Resolve put there. The GL objects belong to this class, and a context must be current
 * whenever they are made or released.
 */
#include "platform/render/gl/GlTarget.h"

#include <algorithm>
#include <cstring>
#include <epoxy/gl.h>

namespace sq
{
GlTarget::~GlTarget()
{
    Release();
}

void GlTarget::Release()
{
    if (m_drawFbo) glDeleteFramebuffers(1, &m_drawFbo);
    if (m_resolveFbo) glDeleteFramebuffers(1, &m_resolveFbo);
    if (m_colorRb) glDeleteRenderbuffers(1, &m_colorRb);
    if (m_depthRb) glDeleteRenderbuffers(1, &m_depthRb);
    if (m_resolveColor) glDeleteRenderbuffers(1, &m_resolveColor);
    m_drawFbo = m_resolveFbo = m_colorRb = m_depthRb = m_resolveColor = 0;
    m_width = m_height = 0;
    // Resize clamps its request to 0 or more, so -1 matches none and the next Resize builds anew,
    // even for an unchanged size.
    m_samples = -1;
}

bool GlTarget::Resize(int width, int height, int samples)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(samples, 0, static_cast<int>(maxSamples));
    if (width == m_width && height == m_height && samples == m_samples) return true;
    Release();
    // Tries fewer samples until the driver accepts the framebuffer: 8, 4, 2, 1, 0, or from 6: 6,
    // 3, 1, 0. Zero means plain storage and is the last try.
    for (int s = samples;; s = s > 1 ? s / 2 : 0)
    {
        glGenFramebuffers(1, &m_drawFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
        glGenRenderbuffers(1, &m_colorRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRb);
        glGenRenderbuffers(1, &m_depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRb);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok)
        {
            m_samples = s;
            break;
        }
        // Frees the rejected attempt before the next one generates new names over these members.
        Release();
        if (s == 0) return false;
    }
    // Colour only: depth is needed while drawing and is never resolved.
    glGenFramebuffers(1, &m_resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFbo);
    glGenRenderbuffers(1, &m_resolveColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_resolveColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveColor);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        Release();
        return false;
    }
    // The size is recorded only once both framebuffers are complete, so a failed Resize leaves it
    // at 0 by 0.
    m_width = width;
    m_height = height;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void GlTarget::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    // The viewport is not part of the framebuffer, so it has to be set along with it; it stays at
    // this size until someone changes it.
    glViewport(0, 0, m_width, m_height);
}

void GlTarget::Resolve() const
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
    // A multisampled source allows no scaling, hence equal rectangles. Both bindings stay on this
    // target's framebuffers afterwards.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GlTarget::BlitToWindow(int windowWidth, int windowHeight) const
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Stretches to the window without keeping the aspect ratio. Scaling is possible here because
    // the source is already single-sampled.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> GlTarget::ReadRgba() const
{
    std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * m_height * 4);
    // Before a successful Resize the size is 0, so this returns an empty picture without touching
    // GL.
    if (pixels.empty()) return pixels;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom up; pictures run top down.
    const size_t row = static_cast<size_t>(m_width) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in; with 5 rows, 0 trades with 4 and 1 with 3, while the middle
    // row 2 stays.
    for (int y = 0; y < m_height / 2; ++y)
    {
        uint8_t* a = pixels.data() + y * row;
        uint8_t* b = pixels.data() + (m_height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return pixels;
}
} // namespace sq
