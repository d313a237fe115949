#pragma once
// A triangle mesh as plain data: per-vertex arrays and one index list per sub-mesh. Each sub-mesh
// is drawn with its own material slot. Triangles listed clockwise as seen by the viewer face it.

#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace sq
{
class Mesh
{
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals; // one per vertex, or empty
    std::vector<Vector2> uv;      // one per vertex, or empty
    Bounds bounds;                // local-space box around the vertices; see RecalculateBounds

    // Set when the mesh is laid out in rows along a path (a road), so that the renderer may join
    // rows that lie within a pixel of each other on screen: `count` rows of `vertices` vertices
    // each from the first vertex on, and each sub-mesh opening with `pairIndices[s]` indices for
    // every pair of neighbouring rows, the same for every pair but for the rows they name. What
    // follows the pairs (a cap) is always drawn.
    struct Rows
    {
        int count = 0;
        int vertices = 0;
        std::vector<int> pairIndices; // by sub-mesh
    };
    Rows rows;

    // Grows or shrinks the list of sub-meshes; new ones are empty.
    void SetSubMeshCount(int count);
    int SubMeshCount() const { return static_cast<int>(m_subMeshes.size()); }

    // Replaces one sub-mesh's triangles. Refused with a logged error, leaving the mesh as it was,
    // when the sub-mesh does not exist, the count is not a multiple of 3, or an index has no vertex.
    bool SetTriangles(std::vector<uint32_t> indices, int subMesh);
    // Empty for a sub-mesh that does not exist.
    const std::vector<uint32_t>& GetTriangles(int subMesh) const;

    // Fits bounds to the vertices; no vertices gives an empty box at the origin.
    void RecalculateBounds();

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    void Clear();

private:
    std::vector<std::vector<uint32_t>> m_subMeshes;
};
} // namespace sq
