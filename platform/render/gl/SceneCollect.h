#pragma once
// The collect step of the scene: walks the world's cameras, lights, mesh renderers, drop shadows,
// particle emitters and 3D texts and fills plain draw lists. It makes no GL call and never writes
// to the world.

#include "platform/render/gl/DrawLists.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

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
                       const Vector2& screen, RenderAssets& assets, CameraLists& out, int& meshObjects);
    // For a mesh laid out in rows: fills m_rowPairs with the pairs of rows to draw this frame. False
    // when the mesh's rows do not describe its vertices and triangles.
    bool JoinRows(const Mesh& mesh, const Matrix4x4& clipFromMesh, const Vector2& screen);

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
    std::vector<Vector4> m_rowPoints;  // clip-space vertices of a mesh's rows
    std::vector<uint8_t> m_rowOutside; // per row: the view planes all its vertices lie beyond
    std::vector<uint32_t> m_rowPairs;  // the pairs of rows drawn as one this frame, first and last
};
} // namespace sq
