/*
 * Checks how a list of road points becomes an evenly spaced polyline, sampled positions and
 * directions, and a slab mesh. The calls build on each other: CalculateEvenlySpacedPoints turns
 * points into evenlySpacedPoints and tangents, and CreateRoadMesh then fills normals, which
 * direction sampling reads for its up vector. Sampling also leaves its index, percent and segment
 * length in the RoadGeometry object, and several tests read them there. The last tests drive
 * CurvePath and LinearPath directly, among them a comparison of the curve's walk with a simple
 * step-by-step version.
 */
#include "level/RoadCreator/RoadGeometry.h"

#include "level/RoadCreator/CurvePath.h"
#include "level/RoadCreator/LinearPath.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace sq;
using RoadCreator::CurvePath;
using RoadCreator::LinearPath;
using RoadCreator::RoadGeometry;

namespace
{
constexpr float EPS = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float eps = EPS)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// The turn percent has to be set before the calculation, which uses it to place the turns. No mesh
// is built here, so normals are still empty in the returned road.
RoadGeometry Build(std::vector<Vector3> points, float turnCurvePercent = 0.2f)
{
    RoadGeometry road;
    road.points = std::move(points);
    road.turnCurvePercent = turnCurvePercent;
    road.CalculateEvenlySpacedPoints();
    return road;
}

// Face normal under the engine's convention: a triangle listed clockwise as seen by the viewer
// faces the viewer, which with left-handed axes is the plain cross product below.
Vector3 FaceNormal(const Mesh& mesh, const std::vector<uint32_t>& list, size_t triangle)
{
    // For example a = (0,0,0), b = (0,0,1), c = (1,0,0) gives (0,0,1) x (1,0,0) = (0,1,0), a face
    // that looks up.
    const Vector3 a = mesh.vertices[list[3 * triangle]];
    const Vector3 b = mesh.vertices[list[3 * triangle + 1]];
    const Vector3 c = mesh.vertices[list[3 * triangle + 2]];
    return Normalize(Cross(b - a, c - a));
}

// Gives a point inside the triangle, from which a test can tell on which side of the road's centre
// the face lies.
Vector3 Centroid(const Mesh& mesh, const std::vector<uint32_t>& list, size_t triangle)
{
    return (mesh.vertices[list[3 * triangle]] + mesh.vertices[list[3 * triangle + 1]] +
            mesh.vertices[list[3 * triangle + 2]]) /
           3.0f;
}
} // namespace

TEST(RoadGeometry, TwoPointsGiveOneStraightRunWithBothEnds)
{
    struct Case
    {
        Vector3 a, b;
        int k; // ceil(distance / 0.5)
    };
    // Distance 3.3 makes 3.3 / 0.5 = 6.6, rounded up to 7 steps; the 3-4-5 case makes 5 / 0.5 =
    // 10. A distance below the spacing still takes one step, and two equal points take none and
    // leave a single point.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, 20},  {{1, 0, 2}, {1, 0, 5.3f}, 7}, {{0, 0, 0}, {3, 0, 4}, 10},
        {{0, 0, 0}, {0, 0, 0.2f}, 1}, {{2, 1, 2}, {2, 1, 2}, 0},
    };
    for (const Case& c : cases)
    {
        RoadGeometry road = Build({c.a, c.b});
        ASSERT_EQ(road.paths.size(), 1u);
        EXPECT_NE(dynamic_cast<LinearPath*>(road.paths[0].get()), nullptr);
        ASSERT_EQ(road.evenlySpacedPoints.size(), static_cast<size_t>(c.k + 1));
        EXPECT_EQ(road.tangents.size(), road.evenlySpacedPoints.size());
        // Length is the number of points times the spacing, not the distance: a road of 10 units
        // has 21 points and so a length of 10.5.
        EXPECT_FLOAT_EQ(road.Length(), (c.k + 1) * 0.5f);
        EXPECT_EQ(road.evenlySpacedPoints.front(), c.a);
        ExpectNear(road.evenlySpacedPoints.back(), c.b);
        // The step shrinks so that whole steps fill the run: 3.3 / 7 is about 0.471 rather than
        // 0.5. With k = 0 the division is skipped, and the loop below has no pair to look at.
        const float step = c.k > 0 ? Distance(c.a, c.b) / c.k : 0.0f;
        for (size_t j = 1; j < road.evenlySpacedPoints.size(); ++j)
        {
            EXPECT_NEAR(Distance(road.evenlySpacedPoints[j], road.evenlySpacedPoints[j - 1]), step, EPS);
            ExpectNear(road.tangents[j], Normalize(c.b - c.a));
        }
    }
}

TEST(RoadGeometry, LShapeIsStraightTurnStraight)
{
    const Vector3 corner{0, 0, 20};
    // Uses the default turn percent of 0.2. The inner point is replaced by a curve, hence three
    // sub-paths for three points.
    RoadGeometry road = Build({{0, 0, 0}, corner, {20, 0, 20}});

    ASSERT_EQ(road.paths.size(), 3u);
    EXPECT_NE(dynamic_cast<LinearPath*>(road.paths[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<CurvePath*>(road.paths[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<LinearPath*>(road.paths[2].get()), nullptr);

    const std::vector<Vector3>& p = road.evenlySpacedPoints;
    ASSERT_EQ(road.tangents.size(), p.size());
    EXPECT_FLOAT_EQ(road.Length(), p.size() * 0.5f);
    EXPECT_EQ(p.front(), Vector3(0, 0, 0));
    ExpectNear(p.back(), Vector3(20, 0, 20));

    // The first run stops at 20% before the corner, the last starts after the turn.
    const Vector3 firstRunEnd = road.paths[0]->EvenlyPoints().back();
    // The leg is 20 units long and 20% of it is 4, so the straight part ends at 20 - 4 = 16.
    ExpectNear(firstRunEnd, Vector3(0, 0, 16));
    const Vector3 lastRunStart = road.paths[2]->EvenlyPoints().front();
    // The curve heads for (4, 0, 20), but its last sample falls short of that, and the last run
    // starts one spacing beyond the sample. The start therefore lies near x = 4 without being
    // exactly 4, and a range is checked.
    EXPECT_NEAR(lastRunStart.z, 20.0f, 0.05f);
    EXPECT_GT(lastRunStart.x, 3.5f);
    EXPECT_LT(lastRunStart.x, 4.6f);

    // The turn cuts the corner.
    float nearest = 1e9f;
    // The curve from (0,0,16) by way of the corner to (4,0,20) has its middle at (1,0,19), about
    // 1.41 from the corner. A road that ran through the corner would bring this distance close to
    // 0.
    for (const Vector3& q : p)
        nearest = std::min(nearest, Distance(q, corner));
    EXPECT_GT(nearest, 1.0f);

    // The polyline is the sub-paths' points one after another, so a joint is the index of the
    // first point of the next path. If the first run had 33 points, p[32] would be its last point
    // and p[33] the first of the turn.
    const size_t joint1 = road.paths[0]->EvenlyPoints().size();
    const size_t joint2 = joint1 + road.paths[1]->EvenlyPoints().size();
    for (size_t j = 1; j < p.size(); ++j)
    {
        const float d = Distance(p[j], p[j - 1]);
        // Joints must be a full spacing apart. Inside a run the gap may be smaller, because a
        // straight run shrinks its step and a chord is shorter than the curve it spans.
        if (j == joint1 || j == joint2)
            EXPECT_NEAR(d, 0.5f, 1e-5f) << "joint at " << j;
        else
            EXPECT_LE(d, 0.5f + 1e-4f) << "at " << j;
        // The lower limit catches doubled or bunched points, which an upper limit alone would let
        // through.
        EXPECT_GT(d, 0.3f) << "at " << j;
        EXPECT_NEAR(Length(road.tangents[j]), 1.0f, 1e-5f);
    }
}

TEST(RoadGeometry, TurnCurvePercentIsClamped)
{
    // Needs inner points: the percent shapes turns, and a road of two points has none.
    const std::vector<Vector3> zigzag = {{0, 0, 0}, {0, 0, 12}, {8, 0, 20}, {8, 0, 35}};
    struct Case
    {
        float given, clamped;
    };
    const Case cases[] = {{1.7f, 1.0f}, {-0.3f, 0.0f}, {5.0f, 1.0f}};
    for (const Case& c : cases)
    {
        const RoadGeometry given = Build(zigzag, c.given);
        const RoadGeometry clamped = Build(zigzag, c.clamped);
        // Exact comparison fits here, because a clamped percent feeds the same numbers through the
        // same arithmetic.
        EXPECT_EQ(given.evenlySpacedPoints, clamped.evenlySpacedPoints) << c.given;
        EXPECT_EQ(given.tangents, clamped.tangents) << c.given;
    }
    // Shows that the percent does change this road. Without it the equalities above would also
    // hold if the value were ignored.
    EXPECT_NE(Build(zigzag, 0.5f).evenlySpacedPoints, Build(zigzag, 1.0f).evenlySpacedPoints);
}

TEST(RoadGeometry, FewerThanTwoPointsChangeNothing)
{
    // One point is too few for a run, so the calculation leaves the polyline empty.
    RoadGeometry fresh = Build({{1, 2, 3}});
    EXPECT_TRUE(fresh.evenlySpacedPoints.empty());
    EXPECT_EQ(fresh.Length(), 0.0f);
    // Sampling an empty road gives the origin and the identity rotation instead of reading from
    // empty lists.
    EXPECT_EQ(fresh.LocalPointAtTime(0.5f), Vector3(0.0f));
    EXPECT_EQ(fresh.LocalRotationAtTime(0.5f), QuatIdentity());
    const Mesh empty = fresh.CreateRoadMesh();
    EXPECT_EQ(empty.VertexCount(), 0);
    // The three sub-meshes exist even without vertices, so indices 0 to 2 stay valid for a caller.
    EXPECT_EQ(empty.SubMeshCount(), 3);

    RoadGeometry built = Build({{0, 0, 0}, {0, 0, 5}});
    const std::vector<Vector3> before = built.evenlySpacedPoints;
    // Too few points keep the earlier result rather than clearing it. The 5-unit road had 10 steps
    // and 11 points, so its length stays 11 * 0.5 = 5.5.
    built.points = {};
    built.CalculateEvenlySpacedPoints();
    EXPECT_EQ(built.evenlySpacedPoints, before);
    EXPECT_FLOAT_EQ(built.Length(), 5.5f);
}

TEST(RoadGeometry, PointSamplingEndsAndInterior)
{
    RoadGeometry road = Build({{0, 0, 0}, {0, 0, 20}, {20, 0, 20}});
    const std::vector<Vector3>& p = road.evenlySpacedPoints;
    // The number of segments, one less than the points. Position sampling spreads t evenly over
    // them.
    const float n1 = static_cast<float>(p.size() - 1);

    EXPECT_EQ(road.LocalPointAtTime(0.0f), Vector3(0, 0, 0));
    EXPECT_EQ(road.LocalPointAtTime(1.0f), p.back());
    ExpectNear(road.LocalPointAtTime(1.0f), road.LocalEndPoint());

    // Called for the state it leaves behind: t = 7.25 / n1 lies a quarter of the way through
    // segment 7.
    road.LocalPointAtTime(7.25f / n1);
    EXPECT_EQ(road.indexAtTime, 7);
    EXPECT_NEAR(road.percentBetweenIndices, 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(road.segmentLength, 1.0f / n1);
    // The two arguments may be evaluated in either order. That does no harm, since the same t was
    // sampled just above and percentBetweenIndices holds the same value both ways.
    ExpectNear(road.LocalPointAtTime(7.25f / n1), Lerp(p[7], p[8], road.percentBetweenIndices));

    // Just below 1 the index never runs past the last segment.
    ExpectNear(road.LocalPointAtTime(std::nextafter(1.0f, 0.0f)), p.back(), 1e-3f);
    // Sampling blends the points at index and index + 1, so the index may be at most size - 2.
    EXPECT_LE(road.indexAtTime, static_cast<int>(p.size()) - 2);
    // Outside [0, 1] is clamped.
    EXPECT_EQ(road.LocalPointAtTime(-2.0f), p.front());
    EXPECT_EQ(road.LocalPointAtTime(3.0f), p.back());
}

TEST(RoadGeometry, DirectionSamplingRunsOnePointAhead)
{
    RoadGeometry road;
    // The lists are filled by hand, without a polyline, so that neighbouring entries differ
    // strongly and a blend of the wrong pair shows at once.
    road.tangents = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}};
    road.normals = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    struct Case
    {
        float t;
        int index;
        float percent;
    };
    // M = 5: segment 0.2, index = ceil(t / 0.2) lowered to 3, percent measured from index - 1.
    const Case cases[] = {
        {0.0f, 0, 1.0f}, {0.1f, 1, 0.5f}, {0.3f, 2, 0.5f}, {0.7f, 3, 1.5f}, {1.0f, 3, 3.0f},
    };
    // At t = 0.3, 0.3 / 0.2 = 1.5 rounds up to index 2 and the percent is 1.5 - 1 = 0.5, a blend
    // of entries 2 and 3. At t = 0.7, 3.5 rounds up to 4, is lowered to 3, and the percent becomes
    // 3.5 - 2 = 1.5.
    for (const Case& c : cases)
    {
        const RoadCreator::RoadFrame frame = road.LocalDirectionAtTime(c.t);
        EXPECT_EQ(road.indexAtTime, c.index) << c.t;
        EXPECT_NEAR(road.percentBetweenIndices, c.percent, 1e-5f) << c.t;
        // Five tangents give 1 / 5, whereas position sampling divides by the count less one. The
        // two therefore report different segment lengths for lists of equal size.
        EXPECT_FLOAT_EQ(road.segmentLength, 0.2f);
        // The stored percent can pass 1 near the end, but the blend uses it clamped: 1.5 and 3.0
        // both give the last entry unmixed.
        const float f = Clamp01(c.percent);
        ExpectNear(frame.forward, Lerp(road.tangents[c.index], road.tangents[c.index + 1], f));
        ExpectNear(frame.up, Lerp(road.normals[c.index], road.normals[c.index + 1], f));
    }
    // At t = 0 the frame is fully the second point's.
    const Quaternion start = road.LocalRotationAtTime(0.0f);
    // Index 0 with percent 1 blends entirely to entry 1, whose tangent is +x and whose normal is
    // +z.
    ExpectNear(Rotate(start, VEC3_FORWARD), Vector3(1, 0, 0));
    ExpectNear(Rotate(start, VEC3_UP), Vector3(0, 0, 1));

    // Before the mesh is built there are no normals; up falls back to world up.
    road.normals.clear();
    ExpectNear(road.LocalDirectionAtTime(0.0f).up, VEC3_UP);
}

TEST(RoadGeometry, PlacementMovesPointsAndOnlyRotatesDirections)
{
    RoadGeometry road = Build({{0, 0, 0}, {0, 0, 10}});
    // Called for its side effect of filling normals; the mesh itself is not needed.
    road.CreateRoadMesh();
    const Vector3 position{10, 2, -5};
    const Quaternion rotation = Euler(0, 90, 0); // local +z becomes world +x
    // Scale applies first, then rotation, then translation. The end (0,0,10) becomes (0,0,30),
    // then (30,0,0), then (40,2,-5).
    const Matrix4x4 localToWorld = TRS(position, rotation, Vector3(2, 1, 3));

    ExpectNear(road.PointAtTime(0.0f, localToWorld), position);
    ExpectNear(road.PointAtTime(1.0f, localToWorld), Vector3(40, 2, -5));
    ExpectNear(road.PointAtTime(0.5f, localToWorld), Vector3(25, 2, -5));
    ExpectNear(road.EndPoint(localToWorld), Vector3(40, 2, -5));
    // Takes the rotation alone, so neither the scale nor the position can bend or stretch the
    // direction.
    ExpectNear(road.OutDirection(rotation), Vector3(1, 0, 0));

    const Quaternion direction = road.DirectionAtTime(0.5f, rotation);
    ExpectNear(Rotate(direction, VEC3_FORWARD), Vector3(1, 0, 0));
    ExpectNear(Rotate(direction, VEC3_UP), Vector3(0, 1, 0));

    // A tilted, turning section: directions are the local frame turned by the rotation.
    RoadGeometry turn = Build({{0, 0, 0}, {0, 3, 20}, {15, 3, 30}});
    turn.CreateRoadMesh();
    // Turns about all three axes, so a product taken in the wrong order would show. In tilt *
    // local the local frame applies first and the tilt second.
    const Quaternion tilt = Euler(20, -35, 10);
    for (float t : {0.0f, 0.37f, 0.5f, 0.81f, 1.0f})
        EXPECT_LT(Angle(turn.DirectionAtTime(t, tilt), tilt * turn.LocalRotationAtTime(t)), 0.01f) << t;
}

TEST(RoadGeometry, OutDirectionFallsBackToWorldForward)
{
    RoadGeometry road;
    road.points = {{5, 0, 5}};
    // The fallback ignores the rotation: a yaw of 90 degrees would otherwise have turned forward
    // into +x.
    EXPECT_EQ(road.OutDirection(Euler(0, 90, 0)), VEC3_FORWARD);
    road.points = {{0, 0, 0}, {0, 0, 4}, {3, 0, 8}};
    // The direction comes from the last two given points, (3,0,4) / 5 = (0.6, 0, 0.8). No polyline
    // has been calculated for this road.
    ExpectNear(road.OutDirection(QuatIdentity()), Vector3(0.6f, 0, 0.8f));
}

TEST(RoadGeometry, MeshLayout)
{
    RoadGeometry road = Build({{0, 0, 0}, {0, 0, 50}, {50, 0, 50}});
    // Read when the mesh is built, so it can be set after the polyline is calculated.
    road.thickness = 4.0f;
    const Mesh mesh = road.CreateRoadMesh();
    const size_t n = road.evenlySpacedPoints.size();

    // Each polyline point has a row of 8 vertices, and 4 more at the end form the cap.
    ASSERT_EQ(mesh.vertices.size(), 8 * n + 4);
    ASSERT_EQ(mesh.normals.size(), 8 * n + 4);
    ASSERT_EQ(mesh.uv.size(), 8 * n + 4);
    ASSERT_EQ(mesh.SubMeshCount(), 3);
    const std::vector<uint32_t>& top = mesh.GetTriangles(0);
    const std::vector<uint32_t>& sides = mesh.GetTriangles(1);
    // Two triangles for each of the n - 1 row pairs make 6n - 6 indices, and the cap's two
    // triangles bring that to 6n.
    ASSERT_EQ(top.size(), 6 * n);
    // Four side triangles per row pair make 12n - 12 indices; six trailing zeros bring that to 12n
    // - 6.
    ASSERT_EQ(sides.size(), 12 * n - 6);
    // Six zero indices are two triangles without area, so the third sub-mesh is present but draws
    // nothing.
    EXPECT_EQ(mesh.GetTriangles(2), std::vector<uint32_t>(6, 0));
    EXPECT_EQ(std::vector<uint32_t>(sides.end() - 6, sides.end()), std::vector<uint32_t>(6, 0));
    // Index of the first cap vertex, right behind the n rows.
    const uint32_t c = static_cast<uint32_t>(8 * n);
    EXPECT_EQ(std::vector<uint32_t>(top.end() - 6, top.end()),
              (std::vector<uint32_t>{c, c + 1, c + 2, c + 1, c + 3, c + 2}));

    ASSERT_EQ(road.normals.size(), n);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t b = 8 * i;
        ExpectNear(road.normals[i], VEC3_UP);
        // v is i / n, so the last row reaches (n - 1) / n and not 1.
        EXPECT_FLOAT_EQ(mesh.uv[b].y, static_cast<float>(i) / n);
        EXPECT_EQ(mesh.uv[b].x, 0.0f);
        EXPECT_EQ(mesh.uv[b + 1].x, 1.0f);
        // The road is 6 units wide, with the centre line midway between the first two vertices of
        // a row.
        EXPECT_NEAR(Distance(mesh.vertices[b], mesh.vertices[b + 1]), 6.0f, EPS);
        ExpectNear((mesh.vertices[b] + mesh.vertices[b + 1]) * 0.5f, road.evenlySpacedPoints[i]);
        ExpectNear(mesh.vertices[b + 2], mesh.vertices[b] - Vector3(0, 4, 0));
        // Vertices 4 to 7 of a row repeat the positions of 0 to 3. A vertex carries one normal, so
        // faces meeting at an edge can be lit differently only through such doubles.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(mesh.vertices[b + 4 + k], mesh.vertices[b + k]);
    }
    EXPECT_NEAR(mesh.bounds.Min().y, -4.0f, EPS);
    EXPECT_NEAR(mesh.bounds.Max().y, 0.0f, EPS);
    EXPECT_NEAR(mesh.bounds.Min().z, 0.0f, EPS);
    EXPECT_GT(mesh.bounds.Max().x, 50.0f);

    // The rows the renderer may join: every pair of neighbouring rows names its two rows alike.
    ASSERT_EQ(mesh.rows.count, static_cast<int>(n));
    ASSERT_EQ(mesh.rows.vertices, 8);
    // Indices per row pair in each sub-mesh. The third has none, and the loop below leaves it out.
    ASSERT_EQ(mesh.rows.pairIndices, (std::vector<int>{6, 12, 0}));
    for (int s = 0; s < 2; ++s)
    {
        const std::vector<uint32_t>& list = mesh.GetTriangles(s);
        const size_t per = static_cast<size_t>(mesh.rows.pairIndices[s]);
        // A pair must be the first pair shifted by 8 vertices per row: an index 9 in pair 0 has to
        // be 33 in pair 3. The cap and the trailing zeros lie past the last pair and are exempt.
        for (size_t i = 0; i + 1 < n; ++i)
            for (size_t k = 0; k < per; ++k)
                ASSERT_EQ(list[i * per + k], list[k] + 8 * i) << "sub-mesh " << s << ", pair " << i;
    }
}

TEST(RoadGeometry, TrianglesFaceOutOfTheSlab)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3> points;
    };
    // Turns wide enough that the inner edge, 3 units from the centre line, does not fold over.
    const Case cases[] = {
        {"straight", {{0, 0, 0}, {0, 0, 30}}},
        {"left and right turns", {{0, 0, 0}, {0, 0, 50}, {-40, 0, 90}, {-40, 0, 150}, {10, 0, 200}}},
        {"ramp", {{0, 0, 0}, {0, 0, 20}, {0, 8, 50}, {0, 8, 80}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RoadGeometry road = Build(c.points);
        const Mesh mesh = road.CreateRoadMesh();
        const std::vector<Vector3>& p = road.evenlySpacedPoints;
        const size_t n = p.size();
        const std::vector<uint32_t>& top = mesh.GetTriangles(0);
        const std::vector<uint32_t>& sides = mesh.GetTriangles(1);

        for (size_t i = 0; i + 1 < n; ++i)
        {
            // A face spans two rows whose up vectors may differ on a ramp or at its ends, so it is
            // measured against their average.
            const Vector3 roadUp = Normalize(road.normals[i] + road.normals[i + 1]);
            for (size_t k = 0; k < 2; ++k)
                EXPECT_GT(Dot(FaceNormal(mesh, top, 2 * i + k), roadUp), 0.99f) << "top " << i;
            // Two triangles for each of the two sides.
            for (size_t k = 0; k < 4; ++k)
            {
                const size_t tri = 4 * i + k;
                const Vector3 normal = FaceNormal(mesh, sides, tri);
                // Points from the middle of the segment to the face. Its downward part drops out
                // of the dot product below, because a side's normal is perpendicular to the road's
                // up.
                const Vector3 outward = Centroid(mesh, sides, tri) - Lerp(p[i], p[i + 1], 0.5f);
                EXPECT_LT(std::fabs(Dot(normal, roadUp)), 0.01f) << "side " << tri;
                // A side lies about 3 units from the centre line, so the product is near 3 when
                // the face looks outward and near -3 when its winding is reversed. The limit of
                // 2.5 leaves room for turns.
                EXPECT_GT(Dot(normal, outward), 2.5f) << "side " << tri;
            }
        }
        // The cap's triangles are the last two of the 2n in the top list. They close the start of
        // the road, so they look against its first step.
        const Vector3 back = -Normalize(p[1] - p[0]);
        EXPECT_GT(Dot(FaceNormal(mesh, top, 2 * n - 2), back), 0.999f);
        EXPECT_GT(Dot(FaceNormal(mesh, top, 2 * n - 1), back), 0.999f);
        for (uint32_t index : top)
            EXPECT_LT(index, mesh.vertices.size());
    }
}

TEST(RoadGeometry, RampHasTiltedRoadUp)
{
    // A slope of 45 degrees: the road runs along (0,1,1), and (0,1,-1) is perpendicular to it,
    // leaning back from the direction of travel.
    RoadGeometry road = Build({{0, 0, 0}, {0, 10, 10}});
    const Mesh mesh = road.CreateRoadMesh();
    for (const Vector3& u : road.normals)
        ExpectNear(u, Normalize(Vector3(0, 1, -1)));
    // The cap's vertex normals point along the road.
    const size_t c = 8 * road.evenlySpacedPoints.size();
    ExpectNear(mesh.normals[c], Normalize(Vector3(0, 1, 1)));
}

TEST(RoadGeometry, RebuildReplacesPolylineAndNormals)
{
    RoadGeometry road = Build({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}});
    road.CreateRoadMesh();
    road.points = {{0, 0, 0}, {0, 0, 4}};
    road.CalculateEvenlySpacedPoints();
    // The old normals belonged to the bent road's rows. They are dropped with the polyline and
    // return with the next mesh, so direction sampling in between uses world up.
    EXPECT_TRUE(road.normals.empty());
    const Mesh mesh = road.CreateRoadMesh();
    // 4 / 0.5 = 8 steps, hence 9 points.
    EXPECT_EQ(road.evenlySpacedPoints.size(), 9u);
    EXPECT_EQ(road.normals.size(), 9u);
    EXPECT_EQ(mesh.vertices.size(), 8u * 9 + 4);
    // Three from the bent road and one from the straight one, so the size of paths does not tell
    // how many sub-paths the present road has.
    EXPECT_EQ(road.paths.size(), 4u); // every sub-path ever created is kept
}

TEST(CurvePath, SamplesByPlainSumAndLeavesOutTheEnd)
{
    CurvePath curve;
    // The same curve as the turn in the L-shaped road, from 4 units before the corner to 4 units
    // after it.
    curve.Create({{0, 0, 16}, {0, 0, 20}, {4, 0, 20}}, 0.5f, 10.0f);
    const std::vector<Vector3>& q = curve.EvenlyPoints();
    ASSERT_GT(q.size(), 5u);
    EXPECT_EQ(q.size(), curve.Tangents().size());
    EXPECT_EQ(q.front(), Vector3(0, 0, 16));
    ExpectNear(curve.Tangents().front(), Vector3(0, 0, 1));
    // A point is added when a whole spacing has been walked, so a rest shorter than 0.5 remains
    // before the end. That gap is what lets the next run join on.
    const float toEnd = Distance(q.back(), Vector3(4, 0, 20));
    EXPECT_GT(toEnd, 0.0f);
    EXPECT_LT(toEnd, 0.5f);
    for (size_t j = 1; j < q.size(); ++j)
    {
        EXPECT_LE(Distance(q[j], q[j - 1]), 0.5f + 1e-4f);
        // A straight line between two samples is a little shorter than the curve it cuts across,
        // so gaps may fall somewhat below 0.5.
        EXPECT_GT(Distance(q[j], q[j - 1]), 0.45f);
    }

    // Here the sum of the control points equals both ends, so no samples are taken at all,
    // although the curve itself is 2 units long.
    CurvePath degenerate;
    degenerate.Create({{1, 0, 0}, {-1, 0, 0}, {1, 0, 0}}, 0.5f, 10.0f);
    EXPECT_EQ(degenerate.EvenlyPoints(), std::vector<Vector3>{Vector3(1, 0, 0)});
}

namespace
{
// The turn's walk one step at a time, as it was written before it took its steps in blocks: the
// oracle the blocked walk must match to the bit.
struct OneStepTurn : CurvePath
{
    // What the walk should give. Create is not called on this object; deriving from CurvePath
    // brings in its limits and StepCount, so both walks work under the same caps.
    std::vector<Vector3> wantPoints, wantTangents;

    OneStepTurn(Vector3 p0, Vector3 p1, Vector3 p2, float spacing, float resolution)
    {
        auto derivative = [&](float t) { return 2.0f * (1.0f - t) * (p1 - p0) + 2.0f * t * (p2 - p1); };
        auto bezier = [&](float t)
        {
            const float u = 1.0f - t;
            return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
        };
        // The start point and its tangent are stored before the spacing is looked at, so a spacing
        // that cannot be used still yields one point.
        wantPoints.assign(1, p0);
        wantTangents.assign(1, Normalize(derivative(0.0f)));
        // The estimate uses the plain sum of the control points and so depends on where the curve
        // lies. For (0,0,16), (0,0,20), (4,0,20) the sum is (4,0,56) and the estimate about 40.2 +
        // 36 = 76.2, although the two legs measure 8 together.
        const Vector3 sum = p0 + p1 + p2;
        const float estimate = Distance(p0, sum) + Distance(p2, sum);
        // Written as a negated comparison so that NaN is turned away along with zero and negative
        // values.
        if (!(spacing > 0.0f)) return;
        const float ownLength = Distance(p0, p1) + Distance(p1, p2);
        // Limits the divisions by the curve's own size, which the estimate does not reflect. With
        // legs of 8 and a spacing of 0.5, the factor in brackets is 1 + 16 = 17.
        const float lengthBound = MAX_DIVISIONS_PER_SPACING * (1.0f + ownLength / spacing);
        const int divisions =
            StepCount(std::min(std::ceil(estimate * resolution * 10.0f), lengthBound), MAX_DIVISIONS);
        Vector3 previous = p0;
        float walked = 0.0f;
        for (int j = 1; j <= divisions; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(divisions);
            const Vector3 p = bezier(t);
            walked += Distance(p, previous);
            Vector3 back = previous;
            // One step may cover several spacings, hence a loop. With spacing 0.5 and 1.2 walked,
            // the first point lies 0.7 back from p and the next 0.2 back; the 0.2 left over counts
            // toward the following step.
            while (walked >= spacing && wantPoints.size() < static_cast<size_t>(MAX_POINTS))
            {
                const float overshoot = walked - spacing;
                const Vector3 q = p + Normalize(back - p) * overshoot;
                wantPoints.push_back(q);
                wantTangents.push_back(Normalize(derivative(t + overshoot / spacing)));
                walked = overshoot;
                back = q;
            }
            // The inner loop merely stops adding when the list is full; this ends the remaining
            // steps as well.
            if (wantPoints.size() >= static_cast<size_t>(MAX_POINTS)) break;
            previous = p;
        }
    }
};
} // namespace

TEST(CurvePath, TheWalkInBlocksGivesTheOneStepWalkToTheBit)
{
    struct Case
    {
        const char* what;
        Vector3 p0, p1, p2;
        float spacing, resolution;
    };
    // The hand-picked cases reach the edges of a blocked walk. The third has an estimate of about
    // 0.71 and so at most 8 divisions. The fourth has at most 13 across legs of 80 units, so a
    // single step holds hundreds of spacings.
    std::vector<Case> cases = {
        {"a road's turn", {0, 0, 16}, {0, 0, 20}, {4, 0, 20}, 0.5f, 10.0f},
        {"far from the origin", {300, 2, 900}, {310, 2, 905}, {312, 3, 920}, 0.5f, 10.0f},
        {"fewer steps than a block", {0, 0, 0}, {0, 0, 0.2f}, {0.1f, 0, 0.3f}, 0.05f, 1.0f},
        {"a step longer than the spacing", {0, 0, 0}, {40, 0, 0}, {40, 0, 40}, 0.01f, 0.01f},
    };
    // A fixed seed repeats the same curves from run to run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-200.0f, 200.0f), spacing(0.05f, 2.0f);
    for (int i = 0; i < 40; ++i)
        cases.push_back({"random",
                         {coordinate(random), coordinate(random), coordinate(random)},
                         {coordinate(random), coordinate(random), coordinate(random)},
                         {coordinate(random), coordinate(random), coordinate(random)},
                         spacing(random),
                         10.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CurvePath curve;
        curve.Create({c.p0, c.p1, c.p2}, c.spacing, c.resolution);
        const OneStepTurn oracle(c.p0, c.p1, c.p2, c.spacing, c.resolution);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the
        // oracle's size.
        ASSERT_EQ(curve.EvenlyPoints().size(), oracle.wantPoints.size());
        for (size_t j = 0; j < oracle.wantPoints.size(); ++j)
        {
            // Compared without a tolerance. A point feeds into the ones after it, so the first
            // difference is the one worth seeing and the test stops there.
            ASSERT_EQ(curve.EvenlyPoints()[j], oracle.wantPoints[j]) << "point " << j;
            ASSERT_EQ(curve.Tangents()[j], oracle.wantTangents[j]) << "tangent " << j;
        }
    }
}

TEST(Path, DegenerateInputStaysBounded)
{
    CurvePath zeroSpacing;
    // A spacing of zero would keep the walk adding points without getting ahead; the start point
    // alone is returned.
    zeroSpacing.Create({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}, 0.0f, 10.0f);
    EXPECT_EQ(zeroSpacing.EvenlyPoints().size(), 1u);

    CurvePath tinySpacing;
    // The spacing is positive, so it passes the zero check, and the cap on points is what ends the
    // walk.
    tinySpacing.Create({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}, 1e-30f, 10.0f);
    EXPECT_LE(tinySpacing.EvenlyPoints().size(), static_cast<size_t>(CurvePath::MAX_POINTS));

    LinearPath nan;
    // The distance to a NaN point is NaN, which must count as no steps rather than be converted to
    // an integer.
    nan.Create({{0, 0, 0}, {0, 0, std::nanf("")}}, 0.5f, 10.0f);
    EXPECT_EQ(nan.EvenlyPoints().size(), 1u);

    LinearPath far;
    // 1e12 / 0.5 is 2e12 steps, more than a 32-bit int can hold, so the count has to be limited
    // before it is converted.
    far.Create({{0, 0, 0}, {0, 0, 1e12f}}, 0.5f, 10.0f);
    EXPECT_EQ(far.EvenlyPoints().size(), static_cast<size_t>(LinearPath::MAX_POINTS));

    CurvePath tooFew;
    // A turn needs three control points. With two there is no result at all, not even the start
    // point that the cases above keep.
    tooFew.Create({{0, 0, 0}, {1, 0, 0}}, 0.5f, 10.0f);
    EXPECT_TRUE(tooFew.EvenlyPoints().empty());
}
