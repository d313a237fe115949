/*
 * Checks how a mesh keeps a separate triangle list for each sub-mesh, refuses faulty lists and
 * fits its bounds to its vertices. Each test starts from the same four-vertex, two-sub-mesh quad.
 */
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

using namespace sq;

namespace
{
Mesh Quad()
{
    Mesh mesh;
    mesh.vertices = {{-1, 0, 2}, {3, 0, 2}, {-1, 5, -4}, {3, 5, -4}};
    mesh.SetSubMeshCount(2);
    return mesh;
}
} // namespace

TEST(Mesh, SetTrianglesStoresPerSubMesh)
{
    Mesh mesh = Quad();
    EXPECT_TRUE(mesh.SetTriangles({0, 2, 1}, 0));
    EXPECT_TRUE(mesh.SetTriangles({1, 2, 3, 3, 2, 1}, 1));
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(mesh.GetTriangles(1).size(), 6u);
    EXPECT_TRUE(mesh.GetTriangles(2).empty());
}

TEST(Mesh, SetTrianglesRefusesBadInputAndKeepsOldList)
{
    struct Case
    {
        std::vector<uint32_t> indices;
        int subMesh;
    };
    const Case cases[] = {
        {{0, 1, 2}, 2},  // no such sub-mesh
        {{0, 1, 2}, -1}, // no such sub-mesh
        {{0, 1}, 0},     // not whole triangles
        {{0, 1, 4}, 0},  // index without a vertex
    };
    for (const Case& c : cases)
    {
        // A fresh mesh with a known list per case, so the final comparison proves that the refused
        // call left the stored list as it was.
        Mesh mesh = Quad();
        ASSERT_TRUE(mesh.SetTriangles({0, 2, 1}, 0));
        EXPECT_FALSE(mesh.SetTriangles(c.indices, c.subMesh));
        EXPECT_EQ(mesh.GetTriangles(0), (std::vector<uint32_t>{0, 2, 1}));
    }
}

TEST(Mesh, RecalculateBoundsFitsVertices)
{
    Mesh mesh = Quad();
    mesh.RecalculateBounds();
    // The corners mix the axes: the lowest z, -4, belongs to the vertices with y 5, so each axis
    // must be fitted separately.
    EXPECT_EQ(mesh.bounds.Min(), Vector3(-1, 0, -4));
    EXPECT_EQ(mesh.bounds.Max(), Vector3(3, 5, 2));

    mesh.Clear();
    mesh.RecalculateBounds();
    EXPECT_EQ(mesh.bounds.center, Vector3(0.0f));
    EXPECT_EQ(mesh.bounds.extents, Vector3(0.0f));
    EXPECT_EQ(mesh.SubMeshCount(), 0);
}
