#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/Passes.h"

#include <epoxy/gl.h>

namespace sq
{
void DrawShadowPass(GlDevice& device, const CameraLists& camera)
{
    if (camera.shadows.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Pulled towards the eye so the discs win the depth test against the ground they lie on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    device.DrawQuads({TextureRef::Kind::ShadowDisc, nullptr}, camera.viewProj, camera.shadows.data(),
                     camera.shadows.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}
} // namespace sq
