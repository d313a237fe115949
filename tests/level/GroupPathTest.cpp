/*
 * Builds small roads in a test world and checks GroupPath's geometry, start-up and copying against
 * values worked out by hand or by a separate RoadGeometry. Road points are given in the road's own
 * space while samples come back in world space, so expected values pass through the road's
 * Transform. CreateRoad has to run before samples, normals or the mesh are read; Init also places
 * and initialises the elements below the road, and InitProbe logs its object's name to make that
 * order visible.
 */
#include "level/Element.h"
#include "platform/template/Template.h"
#include "tests/level/LevelTestKit.h"

using namespace sq;
using namespace levelkit;
using RoadCreator::GroupPath;

namespace
{
// Records the order in which its section initialises it.
class InitProbe : public ComponentT<InitProbe, Element>
{
public:
    static constexpr const char* TYPE = "InitProbe";
    std::vector<std::string>* log = nullptr;
    void Init() override
    {
        if (log) log->push_back(Object()->name);
    }
    void OnHit(IPlayerCollider&) override {}
};

using GroupPathTest = LevelWorld;
} // namespace

TEST_F(GroupPathTest, HandsOutWorldPosesThroughTheSectionPlacement)
{
    struct Case
    {
        const char* what;
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
    };
    const Case cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"moved", {4, -2, 30}, {0, 0, 0}, {1, 1, 1}},
        {"turned", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}},
        {"everything", {-7, 3, 12}, {10, -35, 5}, {2, 1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SceneObject* holder = world.CreateObject("Holder");
        GroupPath* road = AddRoad(holder, "Road", {{0, 0, 0}, {0, 0, 12}, {8, 0, 20}});
        road->transform().SetPosition(c.position);
        road->transform().SetRotation(Euler(c.euler));
        road->transform().SetLocalScale(c.scale);
        road->CreateRoad();
        const Transform& tr = road->transform();

        ExpectNear(road->GetPointAtTime(0.0f), tr.TransformPoint({0, 0, 0}));
        ExpectNear(road->GetPointAtTime(1.0f), tr.TransformPoint(road->evenlySpacedPoints.back()));
        // The last sample can miss the end point by up to one 0.5 spacing, and the largest axis
        // scale in the table, 3, stretches that gap to 1.5.
        ExpectNear(road->GetPointAtTime(1.0f), road->EndPoint(), 0.5f * 3.0f);
        ExpectNear(road->EndPoint(), tr.TransformPoint({8, 0, 20}));
        // The last segment runs from (0,0,12) to (8,0,20), which gives (8,0,8) before normalising.
        // Scaling it by (2,1,3) would bend it to (16,0,24), so the rotation alone is applied.
        ExpectNear(road->OutDirection(), Rotate(tr.Rotation(), Normalize(Vector3(8, 0, 8))));
        // Directions follow the rotation only, never the scale.
        RoadCreator::RoadGeometry reference;
        // The reference works in the road's own space from the same points and without a
        // Transform, so one multiplication by the road's rotation must give the world answer.
        reference.points = road->points;
        reference.CalculateEvenlySpacedPoints();
        reference.CreateRoadMesh();
        for (float t : {0.0f, 0.3f, 0.75f, 1.0f})
            ExpectSameRotation(road->GetDirectionAtTime(t), tr.Rotation() * reference.LocalRotationAtTime(t));
        world.DestroyImmediate(holder);
    }
}

TEST_F(GroupPathTest, OutDirectionWithFewerThanTwoPointsIsWorldForward)
{
    SceneObject* holder = world.CreateObject("Holder");
    GroupPath* road = AddRoad(holder, "Road", {{3, 0, 4}});
    // A quarter turn would send a rotated forward to (1,0,0), so the expected (0,0,1) shows that
    // the fallback ignores the road's rotation.
    road->transform().SetRotation(Euler({0, 90, 0}));
    ExpectNear(road->OutDirection(), {0, 0, 1});
    road->CreateRoad(); // nothing to build; must not fail
    EXPECT_FLOAT_EQ(road->Length(), 0.0f);
}

TEST_F(GroupPathTest, CreateRoadGivesTheMeshFilterTheSlabWithThreeSubMeshes)
{
    SceneObject* holder = world.CreateObject("Holder");
    GroupPath* road = AddRoad(holder, "Road", {{0, 0, 0}, {0, 0, 10}});
    road->CreateRoad();
    MeshFilter* filter = road->Object()->GetComponent<MeshFilter>();
    ASSERT_EQ(road->meshFilter.Get(), filter);
    ASSERT_TRUE(filter->sharedMesh);
    const size_t n = road->evenlySpacedPoints.size();
    // Samples 0.5 apart over 10 units, both ends included, make 21. Length counts one spacing per
    // sample, 21 * 0.5 = 10.5, so it exceeds the drawn distance by one spacing. The mesh then has
    // 8 * 21 + 4 = 172 vertices.
    EXPECT_EQ(n, 21u);
    EXPECT_FLOAT_EQ(road->Length(), 10.5f);
    EXPECT_EQ(filter->sharedMesh->VertexCount(), static_cast<int>(8 * n + 4));
    EXPECT_EQ(filter->sharedMesh->SubMeshCount(), 3);
    EXPECT_EQ(road->normals.size(), n);

    // Rebuilding replaces the mesh.
    std::shared_ptr<Mesh> first = filter->sharedMesh;
    road->points = {{0, 0, 0}, {0, 0, 4}};
    road->CreateRoad();
    // Holding the old mesh in first keeps it alive, so its address cannot be reused and unequal
    // pointers do mean a new mesh.
    EXPECT_NE(filter->sharedMesh, first);
    EXPECT_EQ(filter->sharedMesh->VertexCount(), static_cast<int>(8 * road->evenlySpacedPoints.size() + 4));

    // Without a mesh filter the road is still built, orientation included.
    SceneObject* bare = world.CreateObject("Bare");
    auto* plain = bare->AddComponent<GroupPath>();
    plain->points = {{0, 0, 0}, {0, 10, 10}};
    plain->CreateRoad();
    EXPECT_EQ(plain->normals.size(), plain->evenlySpacedPoints.size());
    // The road climbs along (0,1,1); its up vector must stay perpendicular, and (0,1,-1) has a
    // zero dot product with that direction.
    ExpectNear(Rotate(plain->GetDirectionAtTime(0.5f), VEC3_UP), Normalize(Vector3(0, 1, -1)));
}

TEST_F(GroupPathTest, InitPlacesThenInitialisesElementsInHierarchyOrder)
{
    std::vector<std::string> log;
    SceneObject* holder = world.CreateObject("Holder");
    GroupPath* road = AddRoad(holder, "Road", {{0, 0, 0}, {0, 0, 20}});
    auto add = [&](SceneObject* parent, const char* name, float position)
    {
        SceneObject* o = AddChild(parent, name);
        auto* e = o->AddComponent<InitProbe>();
        // Position is a distance along the road. B at 2 lies before A at 5, so an order sorted by
        // distance would differ from the hierarchy order expected below.
        e->position = position;
        e->log = &log;
        return o;
    };
    SceneObject* a = add(road->Object(), "A", 5);
    add(a, "A1", 1);
    add(road->Object(), "B", 2);
    SceneObject* hidden = add(road->Object(), "Hidden", 3);
    hidden->SetActive(false);

    road->InitEditor();
    EXPECT_TRUE(log.empty()); // the authoring variant places without initialising
    EXPECT_TRUE(road->Initialized());
    ExpectNear(a->transform.Position(), road->GetPointAtTime(5.0f / road->Length()));

    // Initialized is already true after InitEditor, yet Init must still reach the elements, so
    // that flag may not be used to skip it.
    road->Init();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A1", "B"}));
    EXPECT_EQ(road->elements.size(), 3u);
    ExpectNear(hidden->transform.Position(), {0, 0, 0}); // below an inactive object: left alone
}

TEST_F(GroupPathTest, ACopyIsTheSameRoadNotYetInitialised)
{
    SceneObject* holder = world.CreateObject("Holder");
    GroupPath* road = AddRoad(holder, "Road", {{0, 0, 0}, {0, 0, 15}, {10, 0, 25}});
    road->turnCurvePercent = 0.35f;
    road->speed = 14.0f;
    road->Init();
    SceneObject* copy = world.Instantiate(*road->Object());
    auto* twin = copy->GetComponent<GroupPath>();
    ASSERT_NE(twin, nullptr);
    EXPECT_FALSE(twin->Initialized());
    EXPECT_EQ(twin->points, road->points);
    EXPECT_FLOAT_EQ(twin->turnCurvePercent, 0.35f);
    EXPECT_FLOAT_EQ(twin->speed, 14.0f);
    EXPECT_FLOAT_EQ(twin->Length(), road->Length());
    // The reference has to lead to the copy's own filter; if it still led to the original's,
    // rebuilding the twin would replace the mesh of the first road.
    EXPECT_EQ(twin->meshFilter.Get(), copy->GetComponent<MeshFilter>());
    ExpectNear(twin->GetPointAtTime(0.6f), road->GetPointAtTime(0.6f));
}

TEST_F(GroupPathTest, RoadTemplateCarriesTheSectionAndThreeMaterials)
{
    world.resources().SetRoot(Resources::DefaultRoot());
    const Template* tpl = world.resources().LoadTemplate(world, "Sections/Road");
    ASSERT_NE(tpl, nullptr);
    SceneObject* o = tpl->Instantiate(world);
    auto* road = o->GetComponent<GroupPath>();
    auto* renderer = o->GetComponent<MeshRenderer>();
    ASSERT_NE(road, nullptr);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(road->meshFilter.Get(), o->GetComponent<MeshFilter>());
    ASSERT_EQ(renderer->materialPaths.size(), 3u);
    for (const auto& path : renderer->materialPaths)
        EXPECT_TRUE(world.resources().Exists(path, ".json")) << path;
    ASSERT_EQ(renderer->materials.size(), 3u);
}
