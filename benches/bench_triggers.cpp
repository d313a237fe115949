// Our trigger detection beside Bullet's collision world, in one binary and one run, on two scenes:
// the game's own shape (6 moving parts running down a road of 300 boxes) and all 300 boxes moving.
// Each iteration is one physics step: the moving boxes are placed, then contacts are found. Bullet
// runs as a user would set it up for triggers (static boxes filtered from each other, no margin),
// with its dynamic tree and with its sweep and prune, both as a whole collision world (which also
// runs its narrow phase on every pair) and as the broadphase alone (boxes only, as our triggers).
// The counter "begins" is the contacts begun per step: the two sides see the same boxes.
//
// Ratios: compare Ours/<scene> with the fastest Bullet/<scene>/... of the same scene, e.g.
//   taskset -c 2 build/dev/bench_triggers --benchmark_repetitions=5 --benchmark_report_aggregates_only

#include "platform/physics/Physics.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace sq;

namespace
{
constexpr int BOXES = 300;
constexpr int RUNNERS = 6;
constexpr float STEP = 0.02f;
constexpr float ROAD_LENGTH = 300.0f;

// Where every box is at a step, the same for both sides.
struct Course
{
    bool allMove;
    struct Box
    {
        Vector3 start;
        Vector3 half;
        float phase;
        bool moves;
    };
    std::vector<Box> boxes;

    explicit Course(bool allMoving) : allMove(allMoving)
    {
        // Boxes in rows across the road, a row every few units, as the levels place obstacles.
        uint32_t seed = 12345;
        auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < BOXES; ++i)
        {
            Box b;
            b.start = {-2.5f + 5.0f * next(), 0.5f, ROAD_LENGTH * static_cast<float>(i) / BOXES};
            b.half = {0.3f + 0.4f * next(), 0.5f, 0.3f + 0.4f * next()};
            b.phase = 6.28f * next();
            b.moves = allMoving;
            boxes.push_back(b);
        }
        if (!allMoving)
            for (int r = 0; r < RUNNERS; ++r)
            {
                // The blob's parts: small boxes close together.
                Box b{
                    {-0.4f + 0.4f * static_cast<float>(r % 3), 0.3f + 0.5f * static_cast<float>(r / 3), 0.0f},
                    {0.15f, 0.15f, 0.15f},
                    0.0f,
                    true};
                boxes.push_back(b);
            }
    }
    Vector3 At(const Box& b, int step) const
    {
        float t = static_cast<float>(step) * STEP;
        if (!b.moves) return b.start;
        if (allMove)
            return b.start + Vector3{1.5f * std::sin(2.0f * t + b.phase), 0.0f, 0.5f * std::cos(t + b.phase)};
        // Running forward at 12 units a second, steering a little; round again at the road's end.
        float z = std::fmod(12.0f * t, ROAD_LENGTH);
        return b.start + Vector3{2.0f * std::sin(0.7f * t), 0.0f, z};
    }
};

class BeginCounter : public ComponentT<BeginCounter>
{
public:
    static constexpr const char* TYPE = "BeginCounter";
    long* begins = nullptr;
    void OnTriggerEnter(TriggerVolume&) override { ++*begins; }
};

void Ours(benchmark::State& state, bool allMove)
{
    Course course(allMove);
    World world;
    world.MakeCurrent();
    world.CreateScene("Main");
    long begins = 0;
    std::vector<SceneObject*> moving;
    std::vector<const Course::Box*> movingBoxes;
    for (const Course::Box& b : course.boxes)
    {
        SceneObject* o = world.CreateObject("Box");
        o->transform.SetPosition(b.start);
        auto* v = o->AddComponent<TriggerVolume>();
        v->size = b.half * 2.0f;
        v->dynamic = b.moves;
        if (b.moves)
        {
            // Each pair is heard by both sides: count it on the moving one only.
            o->AddComponent<BeginCounter>()->begins = &begins;
            moving.push_back(o);
            movingBoxes.push_back(&b);
        }
    }
    Physics& physics = world.physics();
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        for (size_t i = 0; i < moving.size(); ++i)
            moving[i]->transform.SetPosition(course.At(*movingBoxes[i], step));
        physics.Step();
    }
    state.counters["begins"] = benchmark::Counter(static_cast<double>(begins) / (allMove ? 2.0 : 1.0) /
                                                  static_cast<double>(state.iterations()));
}

// Counts the pairs Bullet's pair cache adds: a contact beginning.
struct BulletBegins : btOverlappingPairCallback
{
    long begins = 0;
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*) override
    {
        ++begins;
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*, btDispatcher*) override
    {
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
};

enum class BulletBroadphase
{
    DynamicTree,
    SweepAndPrune
};

void Bullet(benchmark::State& state, bool allMove, BulletBroadphase kind, bool narrowPhase)
{
    Course course(allMove);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    std::unique_ptr<btBroadphaseInterface> broadphase;
    if (kind == BulletBroadphase::DynamicTree)
        broadphase = std::make_unique<btDbvtBroadphase>();
    else
        broadphase =
            std::make_unique<btAxisSweep3>(btVector3(-10, -10, -10), btVector3(10, 10, ROAD_LENGTH + 10),
                                           static_cast<unsigned short>(course.boxes.size() + 8));
    BulletBegins begins;
    broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(&begins);
    btCollisionWorld world(&dispatcher, broadphase.get(), &config);

    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btCollisionObject*> moving;
    std::vector<const Course::Box*> movingBoxes;
    for (const Course::Box& b : course.boxes)
    {
        auto shape = std::make_unique<btBoxShape>(btVector3(b.half.x, b.half.y, b.half.z));
        shape->setMargin(0.0f);
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                  (b.moves ? 0 : btCollisionObject::CF_STATIC_OBJECT));
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(b.start.x, b.start.y, b.start.z));
        object->setWorldTransform(t);
        if (b.moves)
            world.addCollisionObject(object.get(), btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter);
        else
            world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        if (b.moves)
        {
            moving.push_back(object.get());
            movingBoxes.push_back(&b);
        }
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
    }
    world.setForceUpdateAllAabbs(false);
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        for (size_t i = 0; i < moving.size(); ++i)
        {
            Vector3 p = course.At(*movingBoxes[i], step);
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(p.x, p.y, p.z));
            moving[i]->setWorldTransform(t);
            world.updateSingleAabb(moving[i]);
        }
        if (narrowPhase)
            world.performDiscreteCollisionDetection();
        else
            world.computeOverlappingPairs();
    }
    state.counters["begins"] =
        benchmark::Counter(static_cast<double>(begins.begins) / static_cast<double>(state.iterations()));
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
}
} // namespace

BENCHMARK_CAPTURE(Ours, RunnersAmongBoxes, false)->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, RunnersAmongBoxes_World_DynamicTree, false, BulletBroadphase::DynamicTree, true)
    ->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, RunnersAmongBoxes_World_SweepAndPrune, false, BulletBroadphase::SweepAndPrune, true)
    ->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, RunnersAmongBoxes_Broadphase_DynamicTree, false, BulletBroadphase::DynamicTree,
                  false)
    ->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, RunnersAmongBoxes_Broadphase_SweepAndPrune, false, BulletBroadphase::SweepAndPrune,
                  false);
BENCHMARK_CAPTURE(Ours, AllMoving, true)->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, AllMoving_World_DynamicTree, true, BulletBroadphase::DynamicTree, true)
    ->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, AllMoving_World_SweepAndPrune, true, BulletBroadphase::SweepAndPrune, true)
    ->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, AllMoving_Broadphase_DynamicTree, true, BulletBroadphase::DynamicTree, false)
    ->Iterations(20000);
BENCHMARK_CAPTURE(Bullet, AllMoving_Broadphase_SweepAndPrune, true, BulletBroadphase::SweepAndPrune, false)
    ->Iterations(20000);

BENCHMARK_MAIN();
