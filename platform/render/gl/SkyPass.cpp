/*
 * Clears a camera's target as its clear mode asks, then paints a gradient sky as one polygon over
 * the pixels whose depth is still at the far plane, so the sky costs least once the solid geometry
 * has written its depth.
 */
#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/Passes.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace sq
{
void ClearCamera(const CameraLists& camera)
{
    // glClear obeys the depth mask: with writes still off from an earlier pass, the old depth
    // would survive the clear.
    glDepthMask(GL_TRUE);
    const Color& bg = camera.background;
    const Vector3& horizon = camera.sky.horizon;
    switch (camera.clear)
    {
    case CameraClear::Skybox:
    case CameraClear::SolidColor:
        // Under a gradient sky the clear is its colour at and below the horizon.
        if (camera.sky.gradient)
            glClearColor(horizon.r, horizon.g, horizon.b, 1.0f);
        else
            glClearColor(bg.r, bg.g, bg.b, bg.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Depth:
        // Colour stays, so this camera draws over the picture already there.
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::Nothing:
        break;
    }
}

void DrawSkyPass(GlDevice& device, const CameraLists& camera)
{
    const SkyLook& sky = camera.sky;
    if (!sky.gradient || sky.cornerCount == 0) return;
    SkyProgram& program = device.Sky();
    program.program.Use();
    glUniformMatrix4fv(program.invViewProj, 1, GL_FALSE, glm::value_ptr(sky.invViewProj));
    glUniform3fv(program.eye, 1, glm::value_ptr(camera.eye));
    glUniform3fv(program.top, 1, glm::value_ptr(sky.top));
    glUniform3fv(program.horizon, 1, glm::value_ptr(sky.horizon));
    glUniform2fv(program.corners, sky.cornerCount, glm::value_ptr(sky.corners[0]));
    // At the far plane with the depth test on: only what nothing covered is shaded.
    glEnable(GL_DEPTH_TEST);
    // Cleared depth is 1.0 by default, equal to the far plane's, so GL_LESS would reject the sky
    // everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(device.SkyVertexArray());
    glDrawArrays(GL_TRIANGLE_FAN, 0, sky.cornerCount);
    ++device.Stats().drawCalls;
    // A fan of n corners makes n - 2 triangles: 5 corners add 3.
    device.Stats().triangles += sky.cornerCount - 2;
    glDepthMask(GL_TRUE);
}
} // namespace sq
