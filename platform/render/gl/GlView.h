#pragma once
// The renderer and its offscreen target together: what a window or a screenshot draws a world
// with. Frames draw into the multisampled target, which is then resolved and either copied to
// the window or read back.

#include "platform/render/gl/GlDebugGui.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/GlTarget.h"

#include <string>
#include <vector>

namespace sq
{
class World;

class GlView
{
public:
    static constexpr int DEFAULT_SAMPLES = 4;

    // Needs a current OpenGL 3.3 core context. False with a message (the driver's log for a shader).
    bool Init(std::string& error);
    // Draws one frame of the world at `width` x `height` and resolves it.
    bool Draw(World& world, int width, int height);
    // Draws one frame into the window: through the multisampled target, or straight into the
    // window's framebuffer when multisampling is off (a software driver is spared the copy).
    bool DrawToWindow(World& world, int width, int height);
    // After Draw: RGBA8 rows from the top.
    std::vector<uint8_t> Read() const { return m_target.ReadRgba(); }

    void SetSamples(int samples) { m_samples = samples; }
    // The samples of the last frame (0 when drawn straight into the window).
    int Samples() const { return m_samples > 0 ? m_target.Samples() : 0; }
    GlRenderer& Renderer() { return m_renderer; }
    const GlRenderer& Renderer() const { return m_renderer; }

private:
    GlRenderer m_renderer;
    GlTarget m_target;
    GlDebugGui m_debugGui; // over everything the renderer drew
    int m_samples = DEFAULT_SAMPLES;
};
} // namespace sq
