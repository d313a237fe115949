#pragma once
// The OpenGL 3.3 core renderer. It reads a world's render components and UI widgets and draws
// them; it never changes game state, so a run draws the same with or without it.
//
// A frame (Render) is a collect step and then passes:
//   collect (SceneCollect, UiCollect; no GL call): per enabled camera by depth, its view, light
//     and fog, opaque meshes batched by mesh and sub-mesh (near first), transparent meshes (far
//     first), ground shadows, particle bursts and 3D text; then the UI canvases in draw order;
//   passes (Passes.h, one file each): per camera clear, opaque, sky (a gradient from the
//     background colour down to the fog colour at the horizon, for Skybox and opaque SolidColor
//     cameras), shadows, particles, transparent and 3D text; then the UI.
// One directional light (the brightest active one) plus the ambient colour lights the scene;
// fog follows RenderSettings in its three modes. Each material picks a shader look (LitLook):
// plain surfaces are lit per vertex, glossy ones (glossiness above GLOSSY_ABOVE, or any rim) per
// pixel with a tight highlight and a rim light, the jelly look; unlit ones keep their colour.
//
// An object whose shape or material points nowhere is drawn magenta and named once in the log.

#include "platform/render/gl/DrawLists.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/RenderAssets.h"
#include "platform/render/gl/SceneCollect.h"
#include "platform/render/gl/UiCollect.h"

#include <string>

namespace sq
{
class World;

class GlRenderer
{
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current OpenGL 3.3 core context. False with the driver's log when a shader fails.
    bool Init(std::string& error);

    // Draws the world into the bound framebuffer of `width` x `height` pixels.
    void Render(World& world, int width, int height);
    const RenderStats& Stats() const { return m_stats; }
    // The draw lists of the last frame, and the device that drew them (for a reference drawing of
    // the same lists with other shaders).
    const FrameLists& Lists() const { return m_lists; }
    GlDevice& Device() { return m_device; }

    // Off for pictures of one model on a transparent background (the skin previews).
    void SetDrawUi(bool on) { m_lists.drawUi = on; }

private:
    GlDevice m_device;
    RenderAssets m_assets;
    SceneCollect m_collect;
    UiCollector m_ui;
    FrameLists m_lists;
    RenderStats m_stats;
};
} // namespace sq
