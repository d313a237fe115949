// The road reading keeps what it read of each volume (its road frame, its box's corners) from step
// to step; what it reports must always be what a fresh reading of the road would report.

#include "run/RoadAhead.h"

#include "HeadlessLevel.h"
#include "level/Element.h"
#include "level/Level.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/scene/SceneObject.h"
#include "run/Gameplay.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace sq;

namespace
{
// Floats are compared exactly, with no tolerance, and marks are matched by position, so a value
// off by rounding or a changed order already counts as a different reading.
bool Same(const std::vector<RoadMark>& a, const std::vector<RoadMark>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].nearAhead != b[i].nearAhead || a[i].farAhead != b[i].farAhead ||
            a[i].lateral != b[i].lateral || a[i].half != b[i].half || a[i].weight != b[i].weight ||
            a[i].centreOnly != b[i].centreOnly)
            return false;
    return true;
}
} // namespace

TEST(RoadAheadTest, AKeptReadingFollowsVolumesThatGrowMoveOrTurnWithTheirElements)
{
    HeadlessLevel level("3");
    ASSERT_NE(Gameplay::Instance, nullptr);
    Gameplay& game = *Gameplay::Instance;
    game.Play();
    level.Frames(30);

    constexpr float LOOK = 28.0f;
    const RoadJudge judge;
    // This one object lives through all the changes, so what it stored at earlier surveys is still
    // there when the road has altered.
    RoadAhead kept;
    std::vector<RoadMark> before, after, fresh;
    kept.Survey(game, LOOK, judge, before);
    ASSERT_FALSE(before.empty());

    // The level's volumes that belong to an element, each changed in turn in every way below.
    std::vector<TriggerVolume*> volumes;
    game.GetLevel()->Object()->GetComponentsInChildren(volumes);
    std::vector<TriggerVolume*> onElements;
    // Volumes with no element above them are left out, because the turning changes dereference the
    // element they look up.
    for (TriggerVolume* v : volumes)
        if (v->Object()->GetComponentInParent<Element>()) onElements.push_back(v);
    ASSERT_FALSE(onElements.empty());

    struct Change
    {
        const char* what;
        void (*apply)(TriggerVolume&);
    };
    // The changes add up, as none is undone. An element is turned once for each of its volumes:
    // with two volumes it goes 24 degrees one way, then 40 back, and ends 16 degrees past where it
    // began.
    const Change changes[] = {
        {"a volume's box grown", [](TriggerVolume& v) { v.size *= 1.5f; }},
        {"a volume's centre moved along the road", [](TriggerVolume& v) { v.center.z += 0.9f; }},
        {"an element turned with its volumes",
         [](TriggerVolume& v)
         {
             Transform& t = v.Object()->GetComponentInParent<Element>()->transform();
             t.SetLocalRotation(t.LocalRotation() * Euler(0.0f, 12.0f, 0.0f));
         }},
        {"an element turned back",
         [](TriggerVolume& v)
         {
             Transform& t = v.Object()->GetComponentInParent<Element>()->transform();
             t.SetLocalRotation(t.LocalRotation() * Euler(0.0f, -20.0f, 0.0f));
         }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        for (TriggerVolume* v : onElements)
            change.apply(*v);
        // No frame runs between the change and this survey, so the kept reading has to notice the
        // change by itself.
        kept.Survey(game, LOOK, judge, after);
        RoadAhead unkept;
        unkept.Survey(game, LOOK, judge, fresh);
        // This guards the next check: if the change had no visible effect, a stale reading would
        // equal a new one too.
        EXPECT_FALSE(Same(before, after)) << "the change moved nothing the bot sees";
        EXPECT_TRUE(Same(after, fresh));
        before = after;
    }
}
