#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/Passes.h"

#include <cmath>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

namespace sq
{
void DrawUiOccluders(GlDevice& device, const UiLists& ui)
{
    if (ui.occluders.empty()) return;
    Matrix4x4 projection =
        glm::ortho(0.0f, static_cast<float>(ui.width), 0.0f, static_cast<float>(ui.height), -1.0f, 1.0f);
    // At the nearest depth, colour untouched: the world's depth test then fails under them, and the
    // UI draws its opaque panels there over whatever colour is left.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glDepthRangef(0.0f, 0.0f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    device.UploadUi(ui.occluders.data(), ui.occluders.size());
    device.DrawUi({}, UiShade::Opaque, projection, 0, ui.occluders.size());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthRangef(0.0f, 1.0f);
    glDepthFunc(GL_LEQUAL);
}

void DrawUiPass(GlDevice& device, const UiLists& ui)
{
    if (ui.runs.empty()) return;
    Matrix4x4 projection =
        glm::ortho(0.0f, static_cast<float>(ui.width), 0.0f, static_cast<float>(ui.height), -1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    device.UploadUi(ui.vertices.data(), ui.vertices.size());
    Rect scissor{0.0f, 0.0f, static_cast<float>(ui.width), static_cast<float>(ui.height)};
    glScissor(0, 0, ui.width, ui.height);
    bool blending = true;
    for (const UiRun& run : ui.runs)
    {
        if (!(run.clip == scissor))
        {
            scissor = run.clip;
            glScissor(static_cast<GLint>(std::floor(scissor.x)), static_cast<GLint>(std::floor(scissor.y)),
                      static_cast<GLsizei>(std::ceil(scissor.width)),
                      static_cast<GLsizei>(std::ceil(scissor.height)));
        }
        if (run.model < 0)
        {
            // Blending reads every pixel back; a run that hides what is under it skips that.
            bool blend = run.shade != UiShade::Opaque;
            if (blend != blending)
            {
                blending = blend;
                if (blend)
                    glEnable(GL_BLEND);
                else
                    glDisable(GL_BLEND);
            }
            device.DrawUi(run.texture, run.shade, projection, run.first, run.count);
            continue;
        }
        // A model inside its rectangle: a depth buffer of its own there (the scissored clear), so
        // it hides its own back and nothing of the world behind the screen.
        const UiModelDraw& model = ui.models[static_cast<size_t>(run.model)];
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawOpaquePass(device, model.camera);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        blending = true;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}
} // namespace sq
