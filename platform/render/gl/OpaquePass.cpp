/*
 * Draws the camera's opaque batches in list order with depth writes on, so that later draws are
 * tested against them.
 */
#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/Passes.h"

#include <epoxy/gl.h>

namespace sq
{
void DrawOpaquePass(GlDevice& device, const CameraLists& camera)
{
    glEnable(GL_DEPTH_TEST);
    // At equal depth the later draw wins, where GL_LESS would keep the earlier one.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles listed clockwise as seen by the viewer face it.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    for (const MeshBatch& b : camera.opaque)
    {
        device.UseLit(camera, b.look);
        if (b.cuts.empty())
            device.DrawBatch(b);
        else
            device.DrawCutBatch(b);
    }
}
} // namespace sq
