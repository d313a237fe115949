// Component lookups by type: a class finds itself and what derives from it, never its base or a
// sibling; abstract bases and interfaces beside the component classes are found too.
#include "platform/scene/Fields.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

using namespace sq;

namespace
{
// Shape leaves Corners pure and has no TYPE, so no object can carry a plain Shape; it serves only
// as a type to ask for.
class Shape : public ComponentKind<Shape>
{
public:
    virtual int Corners() const = 0;
};
class Square : public ComponentT<Square, Shape>
{
public:
    static constexpr const char* TYPE = "TypeTestSquare";
    int Corners() const override { return 4; }
};
// Tile inherits Corners from Square, so it counts 4 in the sum further down.
class Tile : public ComponentT<Tile, Square>
{
public:
    static constexpr const char* TYPE = "TypeTestTile";
};
class Triangle : public ComponentT<Triangle, Shape>
{
public:
    static constexpr const char* TYPE = "TypeTestTriangle";
    int Corners() const override { return 3; }
};
// An interface that is not a component, as the game's pickups and blocks carry.
class Glows
{
public:
    virtual ~Glows() = default;
    virtual float Glow() const = 0;
};
// Glows is a second base beside the component one, so its part of a Lamp may lie at another
// address. A lookup for Glows has to convert the pointer, not just relabel it.
class Lamp : public ComponentT<Lamp>, public Glows
{
public:
    static constexpr const char* TYPE = "TypeTestLamp";
    float Glow() const override { return 0.5f; }
};

struct ComponentTypes : ::testing::Test
{
    World world;
    ComponentTypes()
    {
        world.MakeCurrent();
        world.CreateScene("Main");
    }
};
} // namespace

TEST_F(ComponentTypes, AClassFindsItselfAndWhatDerivesFromItButNoBaseOrSibling)
{
    SceneObject* o = world.CreateObject("Board");
    // The order of adding matters: Lamp comes first for the Component lookup, and Tile comes
    // before Triangle for the Shape lookup.
    auto* lamp = o->AddComponent<Lamp>();
    auto* tile = o->AddComponent<Tile>();
    auto* triangle = o->AddComponent<Triangle>();

    EXPECT_EQ(o->GetComponent<Tile>(), tile);
    EXPECT_EQ(o->GetComponent<Square>(), tile); // a tile is a square
    EXPECT_EQ(o->GetComponent<Shape>(), tile);  // the first shape in order
    EXPECT_EQ(o->GetComponent<Triangle>(), triangle);
    EXPECT_EQ(o->GetComponent<Component>(), lamp);
    EXPECT_EQ(o->GetComponent<Glows>(), lamp);
    EXPECT_EQ(o->GetComponent<Glows>()->Glow(), 0.5f);

    std::vector<Shape*> shapes;
    o->GetComponents(shapes);
    ASSERT_EQ(shapes.size(), 2u);
    // 4 from the tile plus 3 from the triangle; finding the same component twice would give 8 or
    // 6.
    EXPECT_EQ(shapes[0]->Corners() + shapes[1]->Corners(), 7);

    SceneObject* plain = world.CreateObject("Plain");
    auto* square = plain->AddComponent<Square>();
    EXPECT_EQ(plain->GetComponent<Square>(), square);
    EXPECT_EQ(plain->GetComponent<Tile>(), nullptr); // a square is not a tile
    EXPECT_EQ(plain->GetComponent<Triangle>(), nullptr);
    EXPECT_EQ(plain->GetComponent<Glows>(), nullptr);
}

TEST_F(ComponentTypes, DisabledComponentsAreFoundInactiveObjectsOnlyWhenAskedAndDestroyedOnesNever)
{
    SceneObject* root = world.CreateObject("Root");
    SceneObject* child = world.CreateObject("Child");
    child->transform.SetParent(&root->transform);
    auto* hidden = child->AddComponent<Tile>();
    child->SetActive(false);
    SceneObject* other = world.CreateObject("Other");
    other->transform.SetParent(&root->transform);
    auto* off = other->AddComponent<Triangle>();
    off->SetEnabled(false);

    // The only square below root sits on the inactive child, and the triangle on the active object
    // is no Square.
    EXPECT_EQ(root->GetComponentInChildren<Square>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Square>(true), hidden);
    EXPECT_EQ(root->GetComponentInChildren<Shape>(), off); // disabled, but its object is active
    EXPECT_EQ(root->GetComponentsInChildren<Shape>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Shape>(true).size(), 2u);
    // Root carries no shape, so the upward search must begin at child itself, and it finds the
    // tile there although child is inactive and no flag is passed.
    EXPECT_EQ(child->GetComponentInParent<Shape>(), hidden);

    // No frame runs between Destroy and the lookups, so a destroyed component must vanish from
    // them at once; the tile on the inactive child is the one shape left.
    world.Destroy(off);
    EXPECT_EQ(other->GetComponent<Shape>(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Shape>(true).size(), 1u);
}

TEST_F(ComponentTypes, AReferenceFieldTakesOnlyItsOwnTypeOrWhatDerivesFromIt)
{
    SceneObject* o = world.CreateObject("Holder");
    auto* tile = o->AddComponent<Tile>();
    auto* triangle = o->AddComponent<Triangle>();
    Ref<Square> ref;
    ComponentRefSlot slot = MakeComponentRefSlot(ref);
    EXPECT_TRUE(slot.set(slot.ref, tile));
    EXPECT_EQ(ref.Get(), tile);
    // A refused set must leave the old reference in place, while null is accepted below and clears
    // it.
    EXPECT_FALSE(slot.set(slot.ref, triangle));
    EXPECT_EQ(ref.Get(), tile);
    EXPECT_TRUE(slot.set(slot.ref, nullptr));
    EXPECT_EQ(ref.Get(), nullptr);
}
