// Runtime fields start afresh in a copy and travel with a move; everything else copies.

#include "platform/core/ResetOnCopy.h"

#include "platform/scene/Component.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace sq;

namespace
{
// One member of each sort: a plain field that copies, a wrapped value with a start of 10, a
// wrapped container that starts empty, and a wrapped pointer.
struct Holder
{
    std::string authored = "a";
    ResetOnCopy<float> speed{10.0f};
    ResetOnCopy<std::vector<int>> found;
    // A unique_ptr cannot be copied, so the field holds a function that makes a new int of 7 for
    // each fresh start.
    ResetOnCopy<std::unique_ptr<int>> made{ResetOnCopyMade, [] { return std::make_unique<int>(7); }};
};

class Runner : public ComponentT<Runner>
{
public:
    static constexpr const char* TYPE = "ResetOnCopyRunner";
    float authored = 1.0f;
    ResetOnCopy<int> hits{0};
    void Fields(FieldVisitor& v) override { v.Field("authored", authored); }
};
SQ_REGISTER_COMPONENT(Runner)
} // namespace

TEST(ResetOnCopy, ACopyStartsTheRuntimeFieldsAfreshAndKeepsTheRest)
{
    Holder h;
    h.authored = "changed";
    h.speed = 3.0f;
    h.speed += 1.5f;
    h.found.push_back(4);
    *h.made = 9;
    ASSERT_FLOAT_EQ(h.speed, 4.5f);

    Holder copy = h;
    EXPECT_EQ(copy.authored, "changed");
    EXPECT_FLOAT_EQ(copy.speed, 10.0f);
    EXPECT_TRUE(copy.found.empty());
    ASSERT_TRUE(copy.made);
    EXPECT_EQ(*copy.made, 7);
    EXPECT_NE(copy.made.get(), h.made.get());

    // Assignment is checked apart from construction. The target gets an element first, so an empty
    // list afterwards proves that assigning resets the field instead of leaving it alone.
    Holder assigned;
    assigned.found.push_back(1);
    assigned = h;
    EXPECT_EQ(assigned.authored, "changed");
    EXPECT_FLOAT_EQ(assigned.speed, 10.0f);
    EXPECT_TRUE(assigned.found.empty());
    EXPECT_EQ(*assigned.made, 7);

    // The address is noted before the move, since the moved-to holder must own this same int, not
    // a newly made 7.
    int* before = h.made.get();
    Holder moved = std::move(h);
    EXPECT_FLOAT_EQ(moved.speed, 4.5f);
    EXPECT_EQ(moved.found, std::vector<int>{4});
    EXPECT_EQ(moved.made.get(), before);
}

TEST(ResetOnCopy, AnInstantiatedComponentCopiesAuthoredFieldsOnly)
{
    World world;
    world.MakeCurrent();
    SceneObject* original = world.CreateObject("Original");
    Runner* r = original->AddComponent<Runner>();
    r->authored = 2.5f;
    // Differs from the starting 0, so a hit count carried into the instance would show.
    r->hits = 3;
    Runner* copy = world.Instantiate(*original)->GetComponent<Runner>();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->authored, 2.5f);
    EXPECT_EQ(copy->hits, 0);
}
