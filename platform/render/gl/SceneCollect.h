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
    // `pixelsPerUnit`: how many pixels across one unit at one unit's distance spans.
    void CollectMeshes(World& world, const Matrix4x4& viewProj, float cullDistance, float pixelsPerUnit,
                       RenderAssets& assets, CameraLists& out, int& meshObjects);

    struct BatchKey
    {
        const void* mesh;
        int subMesh;
        LitLook look;
        bool backdrop;
        bool operator==(const BatchKey&) const = default;
    };
    struct BatchKeyHash
    {
        size_t operator()(const BatchKey& k) const;
    };
    std::unordered_map<BatchKey, size_t, BatchKeyHash> m_batchIndex;
};
} // namespace sq
