#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/Passes.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace sq
{
void ClearCamera(const CameraLists& camera)
{
    glDepthMask(GL_TRUE);
    const Color& bg = camera.background;
    switch (camera.clear)
    {
    case CameraClear::Skybox:
    case CameraClear::SolidColor:
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }
}

void DrawSkyPass(GlDevice& device, const CameraLists& camera)
{
    const SkyLook& sky = camera.sky;
    if (!sky.gradient) return;
    SkyProgram& program = device.Sky();
    program.program.Use();
    glUniformMatrix4fv(program.invViewProj, 1, GL_FALSE, glm::value_ptr(sky.invViewProj));
    glUniform3fv(program.eye, 1, glm::value_ptr(camera.eye));
    glUniform3fv(program.top, 1, glm::value_ptr(sky.top));
    glUniform3fv(program.horizon, 1, glm::value_ptr(sky.horizon));
    // At the far plane with the depth test on: only what nothing covered is shaded.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(device.SkyVertexArray());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++device.Stats().drawCalls;
    ++device.Stats().triangles;
    glDepthMask(GL_TRUE);
}
} // namespace sq
