// The programmer's own invariants stop a checked build at once: reaching through a dead handle,
// and removing a child while its parent's children are being walked. Adding a child during the
// walk is allowed and is the control.

#include "platform/scene/Ref.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

#include <gtest/gtest.h>
#include <string>

using namespace sq;

namespace
{
// On waking, moves a sibling out from under the shared parent, or adds a new sibling.
class Rearranger : public ComponentT<Rearranger>
{
public:
    static constexpr const char* TYPE = "Rearranger";
    bool detachSibling = false;
    void Awake() override
    {
        Transform* parent = transform().Parent();
        if (detachSibling)
        {
            for (Transform* c : parent->Children())
                if (c != &transform())
                {
                    c->SetParent(nullptr);
                    return;
                }
        }
        else
            world().CreateObject("Added")->transform.SetParent(parent, false);
    }
};
SQ_REGISTER_COMPONENT(Rearranger)

// A parent, inactive, with two children; the first rearranges when the parent is activated.
SceneObject* Family(World& world, bool detachSibling)
{
    SceneObject* parent = world.CreateObject("Parent");
    parent->SetActive(false);
    for (const char* name : {"First", "Second"})
        world.CreateObject(name)->transform.SetParent(&parent->transform, false);
    parent->transform.GetChild(0)->Owner()->AddComponent<Rearranger>()->detachSibling = detachSibling;
    return parent;
}
} // namespace

#if defined(SQ_CHECKED)
TEST(InvariantDeathTest, ReachingThroughANullOrDestroyedRefStops)
{
    EXPECT_DEATH(
        {
            Ref<SceneObject> none;
            (void)none->name;
        },
        "null or destroyed Ref");
    EXPECT_DEATH(
        {
            World world;
            world.MakeCurrent();
            SceneObject* o = world.CreateObject("Gone");
            Ref<SceneObject> ref(o);
            world.DestroyImmediate(o);
            (void)(*ref).name;
        },
        "null or destroyed Ref");
}

TEST(InvariantDeathTest, DetachingAChildDuringTheActivationWalkStops)
{
    EXPECT_DEATH(
        {
            World world;
            world.MakeCurrent();
            Family(world, true)->SetActive(true);
        },
        "detached while its parent's children are being walked");
}
#else
TEST(InvariantDeathTest, ChecksAreOffInThisBuild)
{
    GTEST_SKIP() << "invariants are checked in the development and sanitizer builds";
}
#endif

TEST(Invariants, AChildAddedDuringTheActivationWalkIsWalkedToo)
{
    World world;
    world.MakeCurrent();
    SceneObject* parent = Family(world, false);
    parent->SetActive(true);
    ASSERT_EQ(parent->transform.ChildCount(), 3);
    for (Transform* c : parent->transform.Children())
        EXPECT_TRUE(c->Owner()->ActiveInHierarchy()) << c->Owner()->name;
    EXPECT_EQ(parent->transform.GetChild(2)->Owner()->name, "Added");
}
