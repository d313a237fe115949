#pragma once
// Draws the debug interface's frame (DebugGui) over what the renderer drew, into the bound
// framebuffer: one textured, vertex-coloured, scissored pass over ImGui's draw lists. Its GL
// objects belong to the view and the context, not to the world whose GUI it draws, so worlds may
// come and go (a new one each run) while the window stays.

#include "platform/render/gl/GlProgram.h"

#include <string>

namespace sq
{
class World;

class GlDebugGui
{
public:
    GlDebugGui() = default;
    ~GlDebugGui();
    GlDebugGui(const GlDebugGui&) = delete;
    GlDebugGui& operator=(const GlDebugGui&) = delete;

    // Finishes and draws the world's open GUI frame, if it has one. Needs the context current.
    void Draw(World& world, int width, int height);

private:
    bool Init();
    GlProgram m_program;
    unsigned m_vao = 0, m_vbo = 0, m_ebo = 0, m_font = 0;
    unsigned long m_fontSerial = 0; // the interface whose atlas m_font holds
    int m_uProjection = -1, m_uTexture = -1;
    bool m_failed = false;
};
} // namespace sq
