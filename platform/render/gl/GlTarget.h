#pragma once
// An offscreen colour and depth target the renderer draws into, multisampled where the driver
// offers it, resolved into a plain texture that is read back (screenshots) or copied to the window.

#include <cstdint>
#include <vector>

namespace sq
{
class GlTarget
{
public:
    GlTarget() = default;
    ~GlTarget();
    GlTarget(const GlTarget&) = delete;
    GlTarget& operator=(const GlTarget&) = delete;

    // (Re)creates the buffers when the size or sample count changes; samples above the driver's
    // maximum are lowered. False when the driver refuses every form.
    bool Resize(int width, int height, int samples);
    // Binds the target for drawing.
    void Bind() const;
    // Resolves the samples; then copies to the window's framebuffer, or reads RGBA8 rows from the
    // top down.
    void Resolve() const;
    void BlitToWindow(int windowWidth, int windowHeight) const;
    std::vector<uint8_t> ReadRgba() const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Samples() const { return m_samples; }

private:
    void Release();
    unsigned m_drawFbo = 0, m_colorRb = 0, m_depthRb = 0;
    unsigned m_resolveFbo = 0, m_resolveColor = 0;
    int m_width = 0, m_height = 0, m_samples = -1;
};
} // namespace sq
