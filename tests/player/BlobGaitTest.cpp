/*
 * Drives the packaged blob template through whole frames and reads the pose back from the
 * transforms. The rig instantiates the template and keeps the objects the tests need; a test then
 * sets an animator trigger, runs frames and compares positions, scales or leg angles with limits
 * or with values saved beforehand. The last test needs no world and calls the static squash, pose
 * and blend functions directly.
 */
#include "player/BlobGait.h"

#include "PlayerTestSupport.h"
#include "platform/render/Renderers.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/template/Template.h"
#include "player/BlobMuscle.h"
#include "player/BlobRenderer.h"

#include <cmath>

using namespace sq;

namespace
{
// The packaged blob: its muscles with their trigger volumes and the default skin's model.
struct GaitRig : PlayerWorld
{
    SceneObject* blob = nullptr;
    SceneObject* model = nullptr;
    BlobGait* gait = nullptr;
    Animator* animator = nullptr;

    GaitRig()
    {
        const Template* tpl = world.resources().LoadTemplate(world, "Player/Blob");
        EXPECT_TRUE(tpl);
        blob = tpl->Instantiate(world);
        gait = blob->GetComponentInChildren<BlobGait>();
        EXPECT_TRUE(gait) << "the default skin carries the gait";
        model = gait->Object();
        animator = model->GetComponent<Animator>();
    }
    // Matches on the renderer's type field, not on object names. PitchOf uses the result
    // unchecked, so it must be given a type that the model carries.
    SceneObject* Visual(BlobType type) const
    {
        for (BlobRenderer* r : model->GetComponentsInChildren<BlobRenderer>(true))
            if (r->type == type) return r->Object();
        return nullptr;
    }
    float PitchOf(BlobType type) const { return EulerSigned(Visual(type)->transform.LocalRotation()).x; }
    // Moves angles above 180 into the negative half, so 350 becomes -10. Without this a leg tilted
    // slightly backwards would read as about 350, and the sign product and the swing span in the
    // running test would mean nothing.
    static Vector3 EulerSigned(const Quaternion& q)
    {
        Vector3 e = EulerAngles(q);
        for (int i = 0; i < 3; ++i)
            if (e[i] > 180.0f) e[i] -= 360.0f;
        return e;
    }
};
using GaitFixture = RigFixture<GaitRig>;
} // namespace

TEST_F(GaitFixture, RunningSwingsTheLegsAgainstEachOtherAndLeavesTheVolumesAlone)
{
    // World positions are saved before the trigger. The second loop walks the muscles in the same
    // order, so the index pairs each one with its own start.
    std::vector<Vector3> volumes;
    for (BlobMuscle* m : blob->GetComponentsInChildren<BlobMuscle>())
        volumes.push_back(m->transform().Position());
    animator->SetTrigger("run");
    float minLeft = 1e9f, maxLeft = -1e9f;
    bool opposed = true;
    for (int f = 0; f < 40; ++f)
    {
        Frame();
        float l = PitchOf(BlobType::LegLeft), r = PitchOf(BlobType::LegRight);
        minLeft = std::min(minLeft, l);
        maxLeft = std::max(maxLeft, l);
        // The first 16 frames are skipped while the run pose blends in, and left leg angles within
        // 5 degrees are skipped because the legs pass each other there. A positive product means
        // both lean the same way: 20 and -20 give -400, which passes.
        if (f > 15 && std::fabs(l) > 5.0f && l * r > 0.0f) opposed = false;
    }
    EXPECT_GT(maxLeft - minLeft, 40.0f) << "the left leg swings back and forth";
    EXPECT_TRUE(opposed) << "one leg goes forward while the other goes back";
    size_t i = 0;
    for (BlobMuscle* m : blob->GetComponentsInChildren<BlobMuscle>())
    {
        Vector3 p = m->transform().Position();
        EXPECT_NEAR(glm::length(p - volumes[i++]), 0.0f, 1e-6f)
            << m->Object()->name << " moved with the pose";
    }
}

TEST_F(GaitFixture, AChangeOfStateBlendsOverAFewFrames)
{
    animator->SetTrigger("run");
    Frames(30);
    animator->SetTrigger("crawl");
    Frame();
    float early = model->transform.LocalPosition().y;
    Frames(30);
    float settled = model->transform.LocalPosition().y;
    EXPECT_LT(settled, -0.2f) << "a crawl is low to the ground";
    EXPECT_GT(early, settled + 0.1f) << "one frame after the trigger the body is still on its way down";
}

TEST_F(GaitFixture, OneLegHopsOnTheLegThatIsLeftAndMissingPartsStayOut)
{
    SceneObject* gone = Visual(BlobType::LegLeft);
    // Saved before the part goes inactive, so a later write by the gait shows up as a difference.
    Vector3 goneAt = gone->transform.LocalPosition();
    gone->SetActive(false);
    animator->SetTrigger("oneleg");
    float rest = Visual(BlobType::LegRight)->transform.LocalPosition().x;
    float highest = 0.0f;
    for (int f = 0; f < 40; ++f)
    {
        Frame();
        highest = std::max(highest, model->transform.LocalPosition().y);
    }
    EXPECT_GT(highest, 0.2f) << "the blob hops";
    EXPECT_LT(std::fabs(Visual(BlobType::LegRight)->transform.LocalPosition().x), std::fabs(rest))
        << "the one leg moves in under the body";
    EXPECT_EQ(gone->transform.LocalPosition(), goneAt) << "a part that came off is not posed";
}

TEST_F(GaitFixture, LosingAPartWobblesTheJellyThenItSettles)
{
    animator->SetTrigger("run");
    Frames(10);
    float rest = model->transform.LocalScale().y;
    Visual(BlobType::ArmLeft)->SetActive(false);
    Frame();
    EXPECT_LT(model->transform.LocalScale().y, rest * 0.9f) << "squashed by the hit";
    Frames(90);
    EXPECT_NEAR(model->transform.LocalScale().y, rest, rest * 0.01f);
}

TEST(BlobGait, SquashDecaysAndPosesAreDefinedForEveryTrigger)
{
    // The first argument is the size of the squash and the second its age: the full 0.2 at age 0,
    // under one percent of that at age 1, and exactly zero for a negative age.
    EXPECT_FLOAT_EQ(BlobGait::Squash(0.2f, 0.0f), 0.2f);
    EXPECT_LT(std::fabs(BlobGait::Squash(0.2f, 1.0f)), 0.002f);
    EXPECT_EQ(BlobGait::Squash(0.2f, -1.0f), 0.0f);
    // Every trigger has a pose of its own, distinct from standing still.
    BlobGait::Pose idle = BlobGait::PoseOf("idle", 0.3f, true, true);
    for (const char* state : {"run", "oneleg", "crawl", "dead", "win"})
    {
        BlobGait::Pose p = BlobGait::PoseOf(state, 0.3f, true, false);
        // Root and part differences are added up, so a state passes whichever of them sets it
        // apart from idle.
        float diff = glm::length(p.rootOffset - idle.rootOffset) + glm::length(p.rootEuler - idle.rootEuler);
        for (int i = 0; i < 6; ++i)
            diff += glm::length(p.euler[i] - idle.euler[i]);
        EXPECT_GT(diff, 5.0f) << state;
    }
    BlobGait::Pose a = BlobGait::PoseOf("dead", 1.0f, true, true);
    BlobGait::Pose b = BlobGait::PoseOf("win", 0.2f, true, true);
    // Compared exactly: weights 0 and 1 must give back the inputs without rounding.
    EXPECT_EQ(BlobGait::Blend(a, b, 0.0f).rootEuler, a.rootEuler);
    EXPECT_EQ(BlobGait::Blend(a, b, 1.0f).rootOffset, b.rootOffset);
}
