#pragma once
// The collect step of the UI: lays out the canvases' widgets (UISystem::DrawList) into textured
// triangles grouped in runs of one texture and one clip rectangle. It makes no GL call.

#include "platform/render/gl/DrawLists.h"

namespace sq
{
class World;
class RenderAssets;

// Fills `out` with the UI of a `width` x `height` frame.
void CollectUi(World& world, int width, int height, RenderAssets& assets, UiLists& out);
} // namespace sq
