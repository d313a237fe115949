// The trigger sweep against the plainest possible oracle: every pair of enabled volumes, tested
// box against box, each step. Boxes move, turn, switch layers and masks, and come and go.
#include "platform/physics/Physics.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace sq;

namespace
{
// One call of OnTriggerEnter: self is the box that heard it, other the box it met, both as
// positions in the fixture's list.
struct Begin
{
    int self, other;
};
// Global because physics calls the witnesses directly and they know nothing of the fixture. It is
// emptied for each test and before each step.
std::vector<Begin> g_begins;

class Witness : public ComponentT<Witness>
{
public:
    static constexpr const char* TYPE = "BroadphaseWitness";
    int index = -1;
    void OnTriggerEnter(TriggerVolume& other) override
    {
        // The other object's witness is used without a check, so every object with a volume in
        // these tests must also carry a Witness.
        g_begins.push_back({index, other.Object()->GetComponent<Witness>()->index});
    }
};

struct Box
{
    SceneObject* object;
    TriggerVolume* volume;
};

using Pair = std::pair<int, int>; // (first, second) as an all-pairs search over the boxes meets them

struct Sweep : ::testing::Test
{
    World world;
    std::vector<Box> boxes;
    // The fixed seed repeats the same boxes on each run with the same standard library. An added
    // or removed draw shifts everything drawn after it.
    std::mt19937 rng{1};

    Sweep()
    {
        world.MakeCurrent();
        world.CreateScene("Main");
        g_begins.clear();
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // The draw is never below 0, so a chance of 0 never comes true; one test relies on that to get
    // only static boxes.
    bool Chance(float p) { return Uniform(0.0f, 1.0f) < p; }

    void Place(Box& b, float roadLength)
    {
        // Crowded: a narrow road, so that many boxes share z ranges and many touch.
        b.object->transform.SetPosition(
            {Uniform(-3.0f, 3.0f), Uniform(0.0f, 1.0f), Uniform(0.0f, roadLength)});
        b.object->transform.SetRotation(Chance(0.3f) ? Euler(0.0f, Uniform(0.0f, 90.0f), 0.0f)
                                                     : Quaternion{});
        // Values in braces are evaluated from left to right, so the draws keep a fixed order,
        // which plain function arguments would not promise.
        b.volume->center = {Uniform(-0.2f, 0.2f), 0.0f, Uniform(-0.2f, 0.2f)};
        // One box in ten is long in z and reaches over many neighbours, so boxes whose starts lie
        // far apart can still touch.
        b.volume->size = {Uniform(0.2f, 2.0f), Uniform(0.2f, 1.5f),
                          Chance(0.1f) ? Uniform(4.0f, 12.0f) : Uniform(0.2f, 2.0f)};
    }

    void Make(int count, float dynamicShare, float roadLength)
    {
        for (int i = 0; i < count; ++i)
        {
            SceneObject* o = world.CreateObject("Box" + std::to_string(i));
            o->layer = std::uniform_int_distribution<int>(0, 3)(rng);
            auto* v = o->AddComponent<TriggerVolume>();
            v->dynamic = Chance(dynamicShare);
            // Clears one bit, so the volume ignores that layer: for layer 2 the mask is
            // 0xFFFFFFFB.
            if (Chance(0.1f)) v->mask = ~(1u << std::uniform_int_distribution<int>(0, 3)(rng));
            // The index must equal the box's place in the list, because reported pairs are
            // compared with pairs of list positions. Make therefore needs an empty list.
            o->AddComponent<Witness>()->index = i;
            boxes.push_back({o, v});
            Place(boxes.back(), roadLength);
        }
    }

    // The oracle for one pair, the same for (i, j) and (j, i): both enabled, at least one dynamic,
    // bounds that meet, layers that collide, and each mask allowing the other's layer.
    bool Touch(int i, int j) const
    {
        const TriggerVolume& a = *boxes[i].volume;
        const TriggerVolume& b = *boxes[j].volume;
        if (!a.IsActiveAndEnabled() || !b.IsActiveAndEnabled() || (!a.dynamic && !b.dynamic)) return false;
        // The cast is there only because physics() is not const; nothing is changed through it.
        const Physics& physics = const_cast<World&>(world).physics();
        return a.WorldBounds().Intersects(b.WorldBounds()) && physics.LayersCollide(a.Layer(), b.Layer()) &&
               ((a.mask >> b.Layer()) & 1u) && ((b.mask >> a.Layer()) & 1u);
    }

    // All pairs in the order an all-pairs search over the boxes meets them: the dynamic box first.
    std::vector<Pair> Touching() const
    {
        std::vector<Pair> out;
        // Lists each pair once. With box 5 dynamic and box 2 static only (5, 2) is listed; with
        // both dynamic only (2, 5), the lower index first.
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
            for (int j = 0; j < static_cast<int>(boxes.size()); ++j)
                if (i != j && boxes[i].volume->dynamic && (!boxes[j].volume->dynamic || j > i) && Touch(i, j))
                    out.push_back({i, j});
        return out;
    }

    // Each begin is heard by both boxes, the first box's witness first.
    std::vector<Pair> StepAndCollect()
    {
        g_begins.clear();
        world.physics().Step();
        std::vector<Pair> out;
        EXPECT_EQ(g_begins.size() % 2, 0u);
        // Reads the begins two at a time, where the second must mirror the first. The bound k + 1
        // keeps an odd count from reading past the end.
        for (size_t k = 0; k + 1 < g_begins.size(); k += 2)
        {
            EXPECT_EQ(g_begins[k].self, g_begins[k + 1].other);
            EXPECT_EQ(g_begins[k].other, g_begins[k + 1].self);
            out.push_back({g_begins[k].self, g_begins[k].other});
        }
        return out;
    }
};

// Keeps the order of a, so the result can be compared with the reports in sequence and not just as
// a set.
std::vector<Pair> Minus(const std::vector<Pair>& a, const std::vector<Pair>& b)
{
    std::set<Pair> drop(b.begin(), b.end());
    std::vector<Pair> out;
    for (const Pair& p : a)
        if (!drop.count(p)) out.push_back(p);
    return out;
}
} // namespace

TEST_F(Sweep, BeginsAreTheOraclesNewPairsInItsOrderWhileBoxesMove)
{
    struct Case
    {
        int count;
        float dynamicShare, roadLength, moveShare;
    };
    for (Case c : {Case{40, 0.1f, 30.0f, 0.3f}, Case{120, 1.0f, 40.0f, 1.0f}, Case{200, 0.05f, 200.0f, 0.5f},
                   Case{60, 0.5f, 5.0f, 0.2f}})
    {
        SCOPED_TRACE(testing::Message() << c.count << " boxes, dynamic share " << c.dynamicShare);
        for (Box& b : boxes)
            world.DestroyImmediate(b.object);
        // The pointers in the list are dead now, and Make counts its indices from 0 again.
        boxes.clear();
        world.physics().Step(); // forgets the last case's contacts
        Make(c.count, c.dynamicShare, c.roadLength);
        // No contact is known yet, so the first step must report every touching pair.
        std::vector<Pair> before;
        for (int step = 0; step < 40; ++step)
        {
            // The oracle has to look before the step and before the boxes move, so that both judge
            // the same places.
            std::vector<Pair> now = Touching();
            // No box came or went, so the volumes are in the order they were made: reports follow it.
            EXPECT_EQ(StepAndCollect(), Minus(now, before)) << "step " << step;
            before = now;
            for (Box& b : boxes)
                if (Chance(c.moveShare))
                {
                    Vector3 p = b.object->transform.Position();
                    // Short shifts let many pairs stay in touch from step to step, and those must
                    // not be reported again.
                    b.object->transform.SetPosition(
                        p + Vector3{Uniform(-0.5f, 0.5f), 0.0f, Uniform(-1.0f, 1.0f)});
                }
            if (Chance(0.2f))
                Place(boxes[std::uniform_int_distribution<size_t>(0, boxes.size() - 1)(rng)], c.roadLength);
        }
    }
}

TEST_F(Sweep, BoxesThatComeAndGoBeginAnewAndNeverTwiceWhileTouching)
{
    Make(150, 0.3f, 25.0f);
    // Pairs lose their order here: when boxes switch between dynamic and static, the same contact
    // can turn from (5, 2) into (2, 5).
    std::set<Pair> touching; // unordered, as (lower, higher)
    auto unordered = [](Pair p) { return p.first < p.second ? p : Pair{p.second, p.first}; };
    for (int step = 0; step < 60; ++step)
    {
        for (Box& b : boxes)
        {
            if (Chance(0.05f))
            {
                bool enable = !b.volume->Enabled();
                b.volume->SetEnabled(enable);
                if (!enable)
                    for (auto it = touching.begin(); it != touching.end();)
                    {
                        int self = b.object->GetComponent<Witness>()->index;
                        // erase returns the next element, as an erased iterator can no longer be
                        // advanced.
                        it = (it->first == self || it->second == self) ? touching.erase(it) : std::next(it);
                    }
            }
            // A contact goes on while at least one of the two is dynamic. Once both are static the
            // pair is over, and it begins anew if one turns dynamic while they touch.
            if (Chance(0.1f)) b.volume->dynamic = !b.volume->dynamic;
            if (Chance(0.05f)) b.object->layer = std::uniform_int_distribution<int>(0, 3)(rng);
            if (Chance(0.3f)) Place(b, 25.0f);
        }
        std::set<Pair> now;
        for (const Pair& p : Touching())
            now.insert(unordered(p));
        std::set<Pair> expected;
        // Needs both ranges sorted, which a set is. What is left are the pairs that touch now and
        // did not after the last step.
        std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(),
                            std::inserter(expected, expected.begin()));
        std::set<Pair> got;
        // insert fails if the step has already reported this pair, also when the two were named
        // the other way round.
        for (const Pair& p : StepAndCollect())
            EXPECT_TRUE(got.insert(unordered(p)).second) << "pair begun twice in one step at step " << step;
        EXPECT_EQ(got, expected) << "step " << step;
        touching = now;
    }
}

TEST_F(Sweep, ABoxWithNoUsablePlaceTouchesNothingAndSpoilsNoOtherPair)
{
    Make(30, 0.5f, 10.0f);
    // NaN compares false with everything, so it can upset a sort or a search among the other boxes
    // too. That is why all pairs are compared, not only those of the three odd boxes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    boxes[3].volume->size = {1.0f, 1.0f, nan};
    boxes[7].object->transform.SetPosition({0.0f, 0.0f, std::numeric_limits<float>::infinity()});
    boxes[11].volume->center = {nan, 0.0f, 0.0f};
    std::vector<Pair> before;
    for (int step = 0; step < 10; ++step)
    {
        std::vector<Pair> now = Touching();
        EXPECT_EQ(StepAndCollect(), Minus(now, before)) << "step " << step;
        before = now;
        // Starts behind the last odd box, since Place would give boxes 3, 7 and 11 ordinary values
        // again.
        for (size_t i = 12; i < boxes.size(); ++i)
            Place(boxes[i], 10.0f);
    }
}

TEST_F(Sweep, AVolumeFollowsItsMovingParentAndItsOwnResizing)
{
    Make(2, 0.0f, 1.0f);
    boxes[0].object->transform.SetPosition({0.0f, 0.0f, 10.0f});
    boxes[1].object->transform.SetPosition({0.0f, 0.0f, 20.0f});
    // Replaces what Make drew at random with plain unit boxes on one layer, so only z decides who
    // touches. The chance of 0 above made both static.
    for (Box& b : boxes)
    {
        b.object->transform.SetRotation(Quaternion{});
        b.volume->center = Vector3{0.0f};
        b.volume->size = Vector3{1.0f};
        b.volume->mask = ~0u;
        b.object->layer = 0;
    }
    SceneObject* carrier = world.CreateObject("Carrier");
    SceneObject* rider = world.CreateObject("Rider");
    rider->transform.SetParent(&carrier->transform, false);
    rider->transform.SetLocalPosition({0.0f, 0.0f, 1.0f});
    auto* v = rider->AddComponent<TriggerVolume>();
    v->dynamic = true;
    // The rider will be the third entry in the list, so its witness is number 2.
    rider->AddComponent<Witness>()->index = 2;
    boxes.push_back({rider, v});

    EXPECT_TRUE(StepAndCollect().empty());
    carrier->transform.SetPosition({0.0f, 0.0f, 9.0f}); // the rider reaches box 0
    // The carrier at 9 plus the local offset 1 puts the rider at z 10, right on box 0. The rider
    // comes first in the pair as the dynamic one.
    EXPECT_EQ(StepAndCollect(), (std::vector<Pair>{{2, 0}}));
    carrier->transform.SetPosition({0.0f, 0.0f, 16.0f}); // between the boxes
    EXPECT_TRUE(StepAndCollect().empty());
    // The rider stands at z 17 and now spans 13.5 to 20.5. That meets box 1, from 19.5 to 20.5,
    // but not box 0, which ends at 10.5.
    v->size = {1.0f, 1.0f, 7.0f}; // long enough to reach box 1 without moving
    EXPECT_EQ(StepAndCollect(), (std::vector<Pair>{{2, 1}}));
    // The middle moves to z 11 and the span to 7.5 to 14.5, so box 1 is left and box 0 is met. Its
    // earlier contact had ended, so it counts as a new begin.
    v->center = {0.0f, 0.0f, -6.0f}; // and now box 0 instead
    EXPECT_EQ(StepAndCollect(), (std::vector<Pair>{{2, 0}}));
}
