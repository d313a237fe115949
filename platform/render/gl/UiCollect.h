#pragma once
// The collect step of the UI: lays out the canvases' widgets (UISystem::DrawList) into textured
// triangles grouped in runs of one texture, one shading and one clip rectangle. It makes no GL call.

#include "platform/math/Math.h"
#include "platform/render/Font.h"
#include "platform/render/gl/DrawLists.h"
#include "platform/ui/UITextLayout.h"

#include <memory>
#include <vector>

namespace sq
{
class World;
class RenderAssets;
class Mesh;
class MeshRenderer;

// Keeps its working lists from frame to frame, so a frame whose widgets are the ones of the frame
// before allocates nothing.
class UiCollector
{
public:
    UiCollector();
    ~UiCollector();

    // Fills `out` with the UI of a `width` x `height` frame.
    void Collect(World& world, int width, int height, RenderAssets& assets, UiLists& out);

    struct Group;
    struct RunArea;
    // A mesh of a UI model, placed relative to the model's object.
    struct Part
    {
        const Mesh* mesh;
        std::shared_ptr<const Mesh> owner;
        Matrix4x4 pose;
        const MeshRenderer* renderer;
    };

private:
    // Sorts the collected groups into runs, in an order that draws the same picture.
    void Batch(UiLists& out);

    std::vector<UiVertex> m_staged;
    std::vector<Group> m_groups;
    std::vector<RunArea> m_runAreas;
    std::vector<GlyphQuad> m_quads;
    UITextBlock m_block;
    std::vector<MeshRenderer*> m_renderers;
    std::vector<Part> m_parts;
};
} // namespace sq
