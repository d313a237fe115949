#pragma once
// The collect step of the scene: walks the world's cameras, lights, mesh renderers, drop shadows,
// particle emitters and 3D texts and fills plain draw lists. It makes no GL call and never writes
// to the world.

#include "platform/render/gl/DrawLists.h"

#include <cstdint>
#include <unordered_map>

namespace sq
{
class World;
class Camera;
class RenderAssets;

class SceneCollect
{
public:
    // Fills `out.cameras` (by camera depth) and `out.meshObjects` for a frame of `width` x `height`.
    void Collect(World& world, int width, int height, RenderAssets& assets, FrameLists& out);

private:
    void CollectCamera(World& world, Camera& camera, int width, int height, RenderAssets& assets,
                       CameraLists& out, int& meshObjects);
    void CollectMeshes(World& world, const Matrix4x4& viewProj, float cullDistance, RenderAssets& assets,
                       CameraLists& out, int& meshObjects);

    std::unordered_map<uint64_t, size_t> m_batchIndex;
};
} // namespace sq
