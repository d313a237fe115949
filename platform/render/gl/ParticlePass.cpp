/*
 * Draws a camera's particles as one instanced, blended batch of the built-in cube.
 */
#include "platform/render/Shapes.h"
#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/Passes.h"

#include <epoxy/gl.h>

namespace sq
{
void DrawParticlePass(GlDevice& device, const CameraLists& camera)
{
    const Mesh* cube = BuiltinShape("cube");
    if (camera.particles.empty() || !cube) return;
    device.UseLit(camera);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha uses GL_ONE so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1, not
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Particles are still depth-tested but don't hide one another.
    glDepthMask(GL_FALSE);
    device.DrawInstances(device.MeshFor(*cube, nullptr), 0, camera.particles.data(), camera.particles.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}
} // namespace sq
