// Building a level's road: six sections, about 400 units in all, each turned into its polyline and
// its slab mesh, as a level does once at start-up. Also the per-frame sampling cost.

#include "level/RoadCreator/RoadGeometry.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace sq;
using RoadCreator::RoadGeometry;

namespace
{
// Section-local control points, each section starting at its own origin as authored.
const std::vector<std::vector<Vector3>>& Sections()
{
    static const std::vector<std::vector<Vector3>> sections = {
        {{0, 0, 0}, {0, 0, 60}},
        {{0, 0, 0}, {0, 0, 40}, {30, 0, 40}},
        {{0, 0, 0}, {0, 0, 25}, {-20, 0, 50}, {-20, 0, 75}},
        {{0, 0, 0}, {0, 0, 20}, {0, 6, 45}, {0, 6, 60}},
        {{0, 0, 0}, {0, 0, 20}, {15, 0, 35}, {15, 0, 50}, {0, 0, 65}},
        {{0, 0, 0}, {0, 0, 55}},
    };
    return sections;
}

// The same road with every section's points shifted by its distance into the level: turns sample
// more finely the farther their control points lie from the origin.
std::vector<std::vector<Vector3>> SectionsFarFromOrigin()
{
    std::vector<std::vector<Vector3>> sections = Sections();
    float offset = 0.0f;
    for (auto& points : sections)
    {
        const float span = Distance(points.front(), points.back());
        for (Vector3& p : points)
            p.z += offset;
        offset += span;
    }
    return sections;
}

void BuildAll(benchmark::State& state, const std::vector<std::vector<Vector3>>& sections)
{
    float length = 0.0f;
    size_t polylinePoints = 0, vertices = 0;
    for (auto _ : state)
    {
        length = 0.0f;
        polylinePoints = vertices = 0;
        for (const auto& points : sections)
        {
            RoadGeometry road;
            road.points = points;
            road.CalculateEvenlySpacedPoints();
            Mesh mesh = road.CreateRoadMesh();
            benchmark::DoNotOptimize(mesh.vertices.data());
            length += road.Length();
            polylinePoints += road.evenlySpacedPoints.size();
            vertices += mesh.vertices.size();
        }
    }
    state.counters["roadUnits"] = length;
    state.counters["points"] = static_cast<double>(polylinePoints);
    state.counters["vertices"] = static_cast<double>(vertices);
}

void BM_BuildRoad400(benchmark::State& state)
{
    BuildAll(state, Sections());
}
BENCHMARK(BM_BuildRoad400)->Unit(benchmark::kMicrosecond);

void BM_BuildRoad400FarFromOrigin(benchmark::State& state)
{
    BuildAll(state, SectionsFarFromOrigin());
}
BENCHMARK(BM_BuildRoad400FarFromOrigin)->Unit(benchmark::kMicrosecond);

void BM_PolylineOnly400(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& points : Sections())
        {
            RoadGeometry road;
            road.points = points;
            road.CalculateEvenlySpacedPoints();
            benchmark::DoNotOptimize(road.evenlySpacedPoints.data());
        }
}
BENCHMARK(BM_PolylineOnly400)->Unit(benchmark::kMicrosecond);

// One frame's placement of the runner: a position and an orientation in world space.
void BM_SamplePointAndDirection(benchmark::State& state)
{
    RoadGeometry road;
    road.points = Sections()[4];
    road.CalculateEvenlySpacedPoints();
    road.CreateRoadMesh();
    const Quaternion rotation = Euler(0, 30, 0);
    const Matrix4x4 localToWorld = TRS(Vector3(5, 0, 100), rotation, VEC3_ONE);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.000731f;
        if (t > 1.0f) t -= 1.0f;
        benchmark::DoNotOptimize(road.PointAtTime(t, localToWorld));
        benchmark::DoNotOptimize(road.DirectionAtTime(t, rotation));
    }
}
BENCHMARK(BM_SamplePointAndDirection);
} // namespace

BENCHMARK_MAIN();
