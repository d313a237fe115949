/*
 * Renders the ImGui draw data of a world with a small GL program of its own. Draw ends the GUI
 * frame, creates the GL objects through Init when there is first something to show, refreshes the
 * font texture if the interface changed, then uploads and draws each list command by command. The
 * vertex array, buffers and program are reused from frame to frame, while the texture follows the
 * serial of the interface it was made from.
 */
#include "platform/render/gl/GlDebugGui.h"

#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "platform/ui/DebugGui.h"

#include <cstddef>
#include <epoxy/gl.h>
#include <imgui.h>

namespace sq
{
namespace
{
// The attribute locations must stay in step with the pointers set in Init.
const char* VERTEX = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPos, 0.0, 1.0);
}
)";

// One shader serves text and plain fills alike, since ImGui points the uv of a fill at a white
// spot in the atlas.
const char* FRAGMENT = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main()
{
    outColor = vColor * texture(uTexture, vUv);
}
)";
} // namespace

// An id of 0 was never created. The context must still be current here.
GlDebugGui::~GlDebugGui()
{
    if (m_font) glDeleteTextures(1, &m_font);
    if (m_ebo) glDeleteBuffers(1, &m_ebo);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
}

// A nonzero m_vao marks success. A failure is remembered too, so that the error is logged once and
// not at each frame.
bool GlDebugGui::Init()
{
    if (m_vao) return true;
    if (m_failed) return false;
    std::string error;
    if (!m_program.Build("debug overlay", VERTEX, FRAGMENT, error))
    {
        Log::Error("The debug overlay cannot be drawn: " + error);
        m_failed = true;
        return false;
    }
    m_uProjection = m_program.Uniform("uProjection");
    m_uTexture = m_program.Uniform("uTexture");
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ebo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    // The colour is packed into four bytes; GL_TRUE scales them so that 255 reaches the shader as
    // 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    return true;
}

void GlDebugGui::Draw(World& world, int width, int height)
{
    DebugGui* gui = DebugGui::Find(world);
    if (!gui) return;
    // Comes before the size checks, so the GUI frame is ended even when nothing can be drawn.
    ImDrawData* data = gui->Finish();
    if (!data || data->CmdListsCount == 0 || width <= 0 || height <= 0 || !Init()) return;

    // The font atlas is the world's: upload it again when the world (and so the atlas) changed.
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (gui->Serial() != m_fontSerial || !m_font)
    {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // The atlas keeps ownership of the pixels, so they are not freed here.
        atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
        if (!m_font) glGenTextures(1, &m_font);
        glBindTexture(GL_TEXTURE_2D, m_font);
        // There are no mipmaps, and with GL's default minifying filter the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        m_fontSerial = gui->Serial();
    }

    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha has its own factors, so that coverage adds up: 0.5 over 0.5 leaves 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    m_program.Use();
    // ImGui's pixels have y down; clip space has y up.
    const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
    const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
    // Stored by columns. For a display of 800 by 600 at (0, 0), x 0 to 800 maps to -1 to 1, and y
    // 0 to 600 maps to 1 to -1.
    const float projection[16] = {
        2.0f / (r - l),    0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r),
        (t + b) / (b - t), 0, 1};
    glUniformMatrix4fv(m_uProjection, 1, GL_FALSE, projection);
    glUniform1i(m_uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_font);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
    // From ImGui units to framebuffer pixels: 1600 pixels over a display 800 wide gives 2.
    const float scaleX = width / data->DisplaySize.x, scaleY = height / data->DisplaySize.y;
    for (int n = 0; n < data->CmdListsCount; ++n)
    {
        const ImDrawList* list = data->CmdLists[n];
        // Each list replaces the buffers' contents, as its indices count from its own first
        // vertex.
        glBufferData(GL_ARRAY_BUFFER, list->VtxBuffer.Size * static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     list->IdxBuffer.Size * static_cast<GLsizeiptr>(sizeof(ImDrawIdx)), list->IdxBuffer.Data,
                     GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list->CmdBuffer)
        {
            if (cmd.UserCallback) continue; // the overlay sets none
            float x0 = (cmd.ClipRect.x - l) * scaleX, y0 = (cmd.ClipRect.y - t) * scaleY;
            float x1 = (cmd.ClipRect.z - l) * scaleX, y1 = (cmd.ClipRect.w - t) * scaleY;
            // A negative size is an error in GL and would leave the previous scissor box in force.
            if (x1 <= x0 || y1 <= y0) continue;
            // The scissor origin is at the bottom left: at height 600, a clip from y 100 to 150
            // becomes y 450, height 50.
            glScissor(static_cast<int>(x0), static_cast<int>(height - y1), static_cast<int>(x1 - x0),
                      static_cast<int>(y1 - y0));
            // Without RendererHasVtxOffset ImGui keeps every offset at 0, so plain draws do (also on ES 3.0).
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        }
    }
    glBindVertexArray(0);
    // Blending stays on and culling and depth testing stay off, so a later pass has to set what it
    // needs.
    glDisable(GL_SCISSOR_TEST);
}
} // namespace sq
