/*
 * Stores mesh data and checks triangle lists before accepting them. Vertices and the sub-mesh
 * count must be set before SetTriangles, which tests against both. Bounds do not follow vertex
 * edits by themselves; RecalculateBounds has to be called after them.
 */
#include "platform/render/Mesh.h"

#include "platform/core/Log.h"

#include <fmt/format.h>

namespace sq
{
void Mesh::SetSubMeshCount(int count)
{
    // A negative count is treated as zero, as the cast would otherwise turn it into a huge size.
    m_subMeshes.resize(count < 0 ? 0 : static_cast<size_t>(count));
}

bool Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh)
{
    if (subMesh < 0 || subMesh >= SubMeshCount())
    {
        Log::Error(
            fmt::format("Mesh.SetTriangles: sub-mesh {} out of range (count {})", subMesh, SubMeshCount()));
        return false;
    }
    if (indices.size() % 3 != 0)
    {
        Log::Error(
            fmt::format("Mesh.SetTriangles: {} indices is not a whole number of triangles", indices.size()));
        return false;
    }
    for (uint32_t index : indices)
    {
        if (index >= vertices.size())
        {
            Log::Error(fmt::format("Mesh.SetTriangles: index {} out of range (vertex count {})", index,
                                   vertices.size()));
            return false;
        }
    }
    // Reached only after every check has passed, so a refused list leaves the old one whole.
    m_subMeshes[static_cast<size_t>(subMesh)] = std::move(indices);
    return true;
}

const std::vector<uint32_t>& Mesh::GetTriangles(int subMesh) const
{
    // Static, so the returned reference stays valid after the call.
    static const std::vector<uint32_t> EMPTY;
    if (subMesh < 0 || subMesh >= SubMeshCount()) return EMPTY;
    return m_subMeshes[static_cast<size_t>(subMesh)];
}

void Mesh::RecalculateBounds()
{
    if (vertices.empty())
    {
        bounds = Bounds{};
        return;
    }
    Vector3 mn = vertices[0], mx = vertices[0];
    for (const Vector3& v : vertices)
    {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    // Extents are half sizes: x from -1 to 3 gives centre 1 and extent 2.
    bounds.center = (mn + mx) * 0.5f;
    bounds.extents = (mx - mn) * 0.5f;
}

void Mesh::Clear()
{
    vertices.clear();
    normals.clear();
    uv.clear();
    m_subMeshes.clear();
    bounds = Bounds{};
    rows = Rows{};
}
} // namespace sq
