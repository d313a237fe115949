// The collect step of the renderer: what it lists for a scene, worked out with no GL context.

#include "platform/render/gl/SceneCollect.h"

#include "platform/app/Application.h"
#include "platform/render/Renderers.h"
#include "platform/render/Shapes.h"
#include "platform/render/gl/RenderAssets.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace sq;

namespace
{
// A current world with one camera and a 320x240 screen. Each test adds shapes, runs the collect
// step and reads the lists it fills.
class SceneCollectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.MakeCurrent();
        world.CreateScene("Test");
        Application::SetScreenSize(320, 240);
        // The world is made current above because the render settings belong to the current world
        // and cannot be reached without one. TearDown can still reset them, since the fixture's
        // members outlive it.
        RenderSettings::Current() = RenderSettings{};
        camera = world.CreateObject("Camera")->AddComponent<Camera>();
    }
    void TearDown() override { RenderSettings::Current() = RenderSettings{}; }

    // Each object gets a material of its own, so when two shapes share a batch it is because their
    // materials look alike, not because they are one object.
    SceneObject* Shape(const std::string& shape, Vector3 at, Vector3 scale, float gloss = 0.2f,
                       bool unlit = false, float alpha = 1.0f)
    {
        SceneObject* o = world.CreateObject(shape);
        o->transform.SetPosition(at);
        o->transform.SetLocalScale(scale);
        o->AddComponent<MeshFilter>()->shape = shape;
        auto m = std::make_shared<Material>();
        m->color = {1, 1, 1, alpha};
        m->glossiness = gloss;
        m->unlit = unlit;
        o->AddComponent<MeshRenderer>()->materials.push_back(m);
        return o;
    }
    // The result refers into the fixture's lists, which the next call fills again, so read it
    // before collecting once more.
    const CameraLists& Collect()
    {
        collect.Collect(world, 320, 240, assets, lists);
        EXPECT_EQ(lists.cameraCount, 1u);
        return lists.cameras.front();
    }

    World world;
    Camera* camera = nullptr;
    RenderAssets assets;
    SceneCollect collect;
    FrameLists lists;
};
} // namespace

TEST_F(SceneCollectTest, OpaqueBatchesRunNearToFarWithTheGroundLast)
{
    const Mesh* cube = BuiltinShape("cube");
    const Mesh* sphere = BuiltinShape("sphere");
    // The ground is nearest of all by its centre, and still drawn last: it lies under the rest.
    Shape("cube", {0, -3, 8}, {140, 1, 140});
    // The far cube is created before the near one, so the near-first order checked below cannot
    // come from the order of creation.
    Shape("cube", {0, 0, 30}, Vector3(1.0f));
    Shape("cube", {1, 0, 12}, Vector3(1.0f));
    Shape("sphere", {0, 0, 20}, Vector3(1.0f));
    const CameraLists& c = Collect();
    // Four objects make three batches: the two small cubes share one, the sphere has its own, and
    // the ground is kept apart from the other cubes although it uses the same mesh.
    ASSERT_EQ(c.opaque.size(), 3u);
    EXPECT_EQ(c.opaque[0].mesh, cube);
    EXPECT_FALSE(c.opaque[0].backdrop);
    ASSERT_EQ(c.opaque[0].instances.size(), 2u);
    // Column 3 of a glm matrix is the translation, so this compares the depths of the two cubes,
    // 12 and 30.
    EXPECT_LT(c.opaque[0].instances[0].model[3].z, c.opaque[0].instances[1].model[3].z) << "near first";
    // At 20 units the sphere's radius covers about 208 * 0.87 / 20 = 9 pixels, under the 16 at
    // which the full mesh is used.
    EXPECT_EQ(c.opaque[1].mesh, CoarseShape(sphere)) << "a few pixels across";
    EXPECT_EQ(c.opaque[2].mesh, cube);
    EXPECT_TRUE(c.opaque[2].backdrop);
    EXPECT_EQ(lists.meshObjects, 4);
}

TEST_F(SceneCollectTest, RoundShapesAFewPixelsAcrossDrawCoarseUnlessOpaqueAndGlossy)
{
    // 320x240 at the default 60 degrees: 208 pixels per unit at one unit away. A unit sphere's
    // bounding radius is 0.87, so it reaches 16 pixels at 11.3 units.
    struct Case
    {
        const char* shape;
        float distance, scale, alpha, gloss;
        bool coarse;
    };
    // A unit sphere covers about 22.6 pixels at 8 units and stays full, and 15.1 at 12 units and
    // turns coarse. Six times the size at 60 units gives 18.1, full again, so it is size on screen
    // that counts and not distance. Gloss keeps the full mesh only while the material is opaque.
    // Cubes and cylinders keep theirs at 60 units too.
    const Case cases[] = {
        {"sphere", 8.0f, 1.0f, 1.0f, 0.2f, false},    {"sphere", 12.0f, 1.0f, 1.0f, 0.2f, true},
        {"sphere", 60.0f, 6.0f, 1.0f, 0.2f, false},   {"sphere", 60.0f, 1.0f, 0.5f, 0.2f, true},
        {"sphere", 60.0f, 1.0f, 1.0f, 0.9f, false},   {"sphere", 60.0f, 1.0f, 0.5f, 0.9f, true},
        {"sphere", 8.0f, 1.0f, 0.5f, 0.9f, false},    {"capsule", 60.0f, 1.0f, 1.0f, 0.2f, true},
        {"torus", 60.0f, 1.0f, 1.0f, 0.2f, true},     {"cube", 60.0f, 1.0f, 1.0f, 0.2f, false},
        {"cylinder", 60.0f, 1.0f, 1.0f, 0.2f, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.shape) + " at " + std::to_string(k.distance) + ", gloss " +
                     std::to_string(k.gloss));
        SceneObject* o = Shape(k.shape, {0, 0, k.distance}, Vector3(k.scale), k.gloss, false, k.alpha);
        const CameraLists& c = Collect();
        const Mesh* full = BuiltinShape(k.shape);
        // An alpha below 1 sends the shape to the transparent list. An empty list gives null,
        // which the assertion below reports, instead of an index past the end.
        const Mesh* drawn = k.alpha < 1.0f ? (c.transparent.empty() ? nullptr : c.transparent[0].mesh)
                                           : (c.opaque.empty() ? nullptr : c.opaque[0].mesh);
        ASSERT_TRUE(drawn);
        if (k.coarse)
        {
            ASSERT_TRUE(CoarseShape(full));
            EXPECT_EQ(drawn, CoarseShape(full));
            // The coarse mesh must have at most half the indices, or swapping it in would gain
            // little.
            EXPECT_LE(drawn->GetTriangles(0).size() * 2, full->GetTriangles(0).size());
        }
        else
            EXPECT_EQ(drawn, full);
        // Removed at once, so that the first entry of the next case's list is that case's own
        // shape.
        world.DestroyImmediate(o);
    }
}

TEST_F(SceneCollectTest, EachMaterialLookIsItsOwnBatchAndTransparentRunsFarToNear)
{
    struct Case
    {
        float gloss;
        bool unlit;
        LitLook look;
    };
    // The last row is both unlit and above the gloss threshold, and unlit must win.
    const Case cases[] = {
        {0.2f, false, LitLook::Plain},
        {GLOSSY_ABOVE + 0.05f, false, LitLook::Glossy},
        {0.9f, true, LitLook::Unlit},
    };
    // The spheres land at z 12, 14 and 16. Opaque batches run near to far, so batch i belongs to
    // case i.
    float z = 10.0f;
    for (const Case& k : cases)
        Shape("sphere", {0, 0, z += 2.0f}, Vector3(1.0f), k.gloss, k.unlit);
    // The nearer quad is created first, so the far-to-near order must come from sorting.
    Shape("quad", {0, 0, 6}, Vector3(1.0f), 0.2f, false, 0.5f);
    Shape("quad", {0, 0, 9}, Vector3(1.0f), 0.2f, false, 0.5f);
    const CameraLists& c = Collect();
    ASSERT_EQ(c.opaque.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.opaque[i].look, cases[i].look);
        EXPECT_EQ(c.opaque[i].instances.size(), 1u);
    }
    ASSERT_EQ(c.transparent.size(), 2u);
    EXPECT_GT(c.transparent[0].distance, c.transparent[1].distance);
}

TEST_F(SceneCollectTest, TheSkyGradientIsForSkyboxAndOpaqueBackgroundsOnly)
{
    struct Case
    {
        CameraClear clear;
        float alpha;
        bool gradient;
    };
    // A skybox camera gets the gradient even with a background alpha of 0, whereas for a solid
    // colour the alpha decides. A depth-only clear gets none, even with an opaque background.
    const Case cases[] = {{CameraClear::Skybox, 0.0f, true},
                          {CameraClear::SolidColor, 1.0f, true},
                          {CameraClear::SolidColor, 0.0f, false},
                          {CameraClear::Depth, 1.0f, false}};
    for (const Case& k : cases)
    {
        camera->clearFlags = k.clear;
        camera->backgroundColor.a = k.alpha;
        EXPECT_EQ(Collect().sky.gradient, k.gradient) << static_cast<int>(k.clear) << " " << k.alpha;
    }
}

TEST_F(SceneCollectTest, TheSkyIsDrawnOnlyOverTheScreenAboveTheHorizon)
{
    struct Case
    {
        float pitch; // degrees down
        int corners;
        float lowest; // the polygon's lowest NDC y
    };
    // The camera sees 30 degrees above and below its axis. Level, the horizon crosses the middle,
    // at y 0. Pitched up 60, the lower edge still looks 30 degrees above the horizon, so the sky
    // fills the screen down to -1. Pitched down 89, even the upper edge looks 59 degrees below it,
    // and no polygon is left.
    const Case cases[] = {{0.0f, 4, 0.0f}, {-60.0f, 4, -1.0f}, {89.0f, 0, 0.0f}};
    camera->clearFlags = CameraClear::Skybox;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.pitch);
        camera->Object()->transform.SetRotation(Euler(k.pitch, 0, 0));
        const SkyLook& sky = Collect().sky;
        ASSERT_EQ(sky.cornerCount, k.corners);
        float lowest = 1.0f;
        for (int i = 0; i < sky.cornerCount; ++i)
            lowest = std::min(lowest, sky.corners[i].y);
        // With no corners the loop leaves the starting 1 in place, which says nothing about the
        // sky, so the height is not compared.
        if (k.corners)
        {
            EXPECT_NEAR(lowest, k.lowest, 1e-3f);
        }
    }
}

TEST_F(SceneCollectTest, FloorPiecesInARowAreCutWhereTheNextPieceCoversThem)
{
    struct Case
    {
        Vector3 farAt, farScale;
        bool cut;
    };
    // The near piece spans z -30 to 110, its centre 40 plus and minus 70. A far piece centred at
    // 160 begins at 90 and overlaps it by 20; one centred at 200 begins at 130 and leaves a gap.
    const Case cases[] = {
        {{0, -6.5f, 160}, {140, 1, 140}, true},   // 20 units of overlap along the road
        {{0, -6.5f, 200}, {140, 1, 140}, false},  // apart
        {{0, -6.5f, 160}, {140, 2, 140}, false},  // not the same box
        {{30, -6.5f, 160}, {140, 1, 140}, false}, // moved along two axes
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.farAt.z);
        SceneObject* nearPiece = Shape("cube", {0, -6.5f, 40}, {140, 1, 140});
        SceneObject* farPiece = Shape("cube", k.farAt, k.farScale);
        // Stands over the overlap, 55 units along z from the near centre and 65 from the far one,
        // which settles the order of the two instances.
        camera->Object()->transform.SetPosition({0, 2, 95});
        const CameraLists& c = Collect();
        auto floor = std::find_if(c.opaque.begin(), c.opaque.end(),
                                  [](const MeshBatch& b) { return b.backdrop && b.instances.size() == 2; });
        if (!k.cut)
        {
            for (const MeshBatch& b : c.opaque)
                EXPECT_TRUE(b.cuts.empty());
        }
        else
        {
            ASSERT_NE(floor, c.opaque.end());
            // Two planes for each of the two instances, in instance order: 0 and 1 for the near
            // piece, 2 and 3 for the far one.
            ASSERT_EQ(floor->cuts.size(), 4u);
            // The near piece (drawn first) gives way 0.25 units inside the far one's end, at z 90;
            // the far piece is whole.
            const Vector4 plane = floor->cuts[0];
            // A point is kept while its product with the plane is not negative. The points tried
            // lie on the floor's top, y -6.5 plus half the height of 1, on either side of z 90.25.
            auto kept = [&](float z) { return glm::dot(plane, Vector4(0.0f, -6.0f, z, 1.0f)) >= 0.0f; };
            EXPECT_TRUE(kept(90.2f));
            EXPECT_FALSE(kept(90.3f));
            // This plane gives 1 for every point, so it cuts nothing: it fills a slot that has no
            // cut.
            EXPECT_EQ(floor->cuts[1], Vector4(0, 0, 0, 1));
            EXPECT_EQ(floor->cuts[2], Vector4(0, 0, 0, 1));
            EXPECT_EQ(floor->cuts[3], Vector4(0, 0, 0, 1));
        }
        // Both pieces go before the next case, which would otherwise collect leftover floors in
        // its batches.
        world.DestroyImmediate(nearPiece);
        world.DestroyImmediate(farPiece);
    }
}
