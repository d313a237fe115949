#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/Passes.h"

#include <epoxy/gl.h>

namespace sq
{
void DrawTransparentPass(GlDevice& device, const CameraLists& camera)
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Each surface on its own over what is already there; none hides another.
    glDepthMask(GL_FALSE);
    if (!camera.transparent.empty())
    {
        device.UseLit(camera);
        for (const TransparentDraw& t : camera.transparent)
            device.DrawInstances(device.MeshFor(*t.mesh, t.owner), t.subMesh, &t.instance, 1);
    }
    // 3D text reads from either side.
    glDisable(GL_CULL_FACE);
    for (const QuadRun& run : camera.textRuns)
        device.DrawQuads(run.texture, camera.viewProj, camera.text.data() + run.first, run.count);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}
} // namespace sq
