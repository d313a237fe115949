/*
 * Checks where level elements are placed along a road section, when they are initialised and which
 * of them receives a contact. A section's Init works out its length, places the active elements
 * below it and initialises them, so the tests build the tree first and call Init last. An
 * element's distance is its own plus that of its group. Expected places are asked of the same road
 * by GetPointAtTime, which takes a fraction of the length: 12 on a length of 50 is 0.24. For
 * contacts, ContactTarget chooses the element, and DeliverContact also calls its OnHit and traces
 * the hit.
 */
#include "level/Element.h"

#include "level/GroupElement.h"
#include "level/IPlayerCollider.h"
#include "level/Item.h"
#include "platform/trace/Trace.h"
#include "tests/level/LevelTestKit.h"

#include <nlohmann/json.hpp>

using namespace sq;
using namespace levelkit;
using RoadCreator::GroupPath;

namespace
{
// Counts its Init calls and keeps the colliders in order of arrival. The pointers are borrowed, so
// the part must outlive the checks on them.
class ProbeElement : public ComponentT<ProbeElement, Element>
{
public:
    // The name the hit trace gives for this element.
    static constexpr const char* TYPE = "ProbeElement";
    int inits = 0;
    std::vector<IPlayerCollider*> hits;
    void Init() override { ++inits; }
    void OnHit(IPlayerCollider& collider) override { hits.push_back(&collider); }
};

// Has no behaviour; a test recognises it in the recorded hits by its address.
struct TestPart : IPlayerCollider
{
};

struct ElementTest : LevelWorld
{
    SceneObject* holder = nullptr;

    ElementTest()
    {
        // Written before any road is built. Layer 9 belongs to the character and is kept out of
        // the element layers, so a test can use it as a layer that must not count.
        Write("GameConst", R"({"characterLayer": 9, "elementLayer": [10, 11]})");
        holder = world.CreateObject("Holder");
    }
    // 99 steps of 0.5 plus one: a section of Length 50.
    GroupPath* Road50() { return AddRoad(holder, "Road", {{0, 0, 0}, {0, 0, 49.5f}}); }

    // The distance is stored straight in the field, with no placement, so nothing moves until the
    // section's Init or an UpdatePosition.
    template <class T = ProbeElement> T* Add(SceneObject* parent, const std::string& name, float position)
    {
        SceneObject* o = AddChild(parent, name);
        T* e = o->AddComponent<T>();
        e->position = position;
        return e;
    }
};
} // namespace

TEST_F(ElementTest, ElementsInAGroupLandAtTheGroupDistancePlusTheirOwn)
{
    GroupPath* road = Road50();
    // Moved and turned, so an element placed in local instead of world coordinates would end up
    // elsewhere.
    road->transform().SetPosition({3, 1, -2});
    road->transform().SetRotation(Euler({0, 30, 0}));
    auto* group = Add<GroupElement>(road->Object(), "Group", 10.0f);
    ProbeElement* inner = Add(group->Object(), "Inner", 2.0f);
    road->Init();
    ASSERT_FLOAT_EQ(road->Length(), 50.0f);
    // 10 for the group and 2 of its own; as a fraction of the section, 12 / 50 = 0.24.
    EXPECT_FLOAT_EQ(inner->Position(), 12.0f);
    EXPECT_FLOAT_EQ(inner->LocalPosition(), 2.0f);
    ExpectNear(inner->transform().Position(), road->GetPointAtTime(0.24f));
    ExpectSameRotation(inner->transform().Rotation(), road->GetDirectionAtTime(0.24f));
    ExpectNear(group->transform().Position(), road->GetPointAtTime(0.2f));
    // Exactly once, although the element lies below both the group and the section.
    EXPECT_EQ(inner->inits, 1);
}

// 80 / 50 = 1.6 is held at 1, and -5 / 50 = -0.1 at 0.
TEST_F(ElementTest, PlacementClampsToTheSectionEnd)
{
    GroupPath* road = Road50();
    ProbeElement* far = Add(road->Object(), "Far", 80.0f);
    ProbeElement* behind = Add(road->Object(), "Behind", -5.0f);
    road->Init();
    ExpectNear(far->transform().Position(), road->GetPointAtTime(1.0f));
    ExpectNear(behind->transform().Position(), road->GetPointAtTime(0.0f));
}

TEST_F(ElementTest, UpdatePositionMovesOnlyAfterTheSectionIsBuiltAndThePositionChanged)
{
    GroupPath* road = Road50();
    auto* group = Add<GroupElement>(road->Object(), "Group", 10.0f);
    // 0.001 is also the value an element starts with as its last placement, which the check after
    // the group's move depends on.
    ProbeElement* inner = Add(group->Object(), "Inner", 0.001f);

    // Not built yet: links are set, nothing moves.
    inner->UpdatePosition();
    ExpectNear(inner->transform().Position(), {0, 0, 0});
    road->Init();
    const Vector3 placed = road->GetPointAtTime(10.001f / 50.0f);
    ExpectNear(inner->transform().Position(), placed); // the section's own placement placed it

    // Equal to the last placement (the starting 0.001): not moved, even though the group moves.
    group->SetPosition(30.0f);
    inner->UpdatePosition();
    ExpectNear(inner->transform().Position(), placed);

    inner->SetPosition(4.0f);
    inner->UpdatePosition();
    // The group's move to 30 counts now, because the element's own distance changed: 30 + 4 = 34.
    ExpectNear(inner->transform().Position(), road->GetPointAtTime(34.0f / 50.0f));
    // Placed once for this value: a further call leaves it.
    inner->transform().SetPosition({9, 9, 9});
    inner->UpdatePosition();
    ExpectNear(inner->transform().Position(), {9, 9, 9});
}

TEST_F(ElementTest, ElementsBelowInactiveObjectsAreNeitherPlacedNorInitialised)
{
    GroupPath* road = Road50();
    // The element's own object stays active and only its parent is switched off, so the whole
    // branch has to be considered.
    SceneObject* hiddenBranch = AddChild(road->Object(), "Hidden");
    ProbeElement* hidden = Add(hiddenBranch, "Gem", 20.0f);
    hiddenBranch->SetActive(false);
    road->Init();
    EXPECT_EQ(hidden->inits, 0);
    ExpectNear(hidden->transform().Position(), {0, 0, 0});
    // Not in the section's list either, so the section does not keep hold of it for later.
    EXPECT_TRUE(road->elements.empty());
}

TEST_F(ElementTest, GroupLengthIsItsLastElementsDistance)
{
    GroupPath* road = Road50();
    auto* group = Add<GroupElement>(road->Object(), "Group", 10.0f);
    for (float p : {0.0f, 3.0f, 6.0f})
    {
        std::string name = "E";
        name += std::to_string(static_cast<int>(p));
        Add(group->Object(), name, p);
    }
    auto* empty = Add<GroupElement>(road->Object(), "Empty", 7.0f);
    road->Init();
    // Measured from the start of the section: the group's 10 plus 6 for its last element. The
    // empty group gives only its own 7.
    EXPECT_FLOAT_EQ(group->GetLength(), 16.0f);
    EXPECT_FLOAT_EQ(empty->GetLength(), 7.0f);
}

TEST_F(ElementTest, ContactsGoToTheNearestElementOnAnElementLayer)
{
    GroupPath* road = Road50();
    auto* group = Add<GroupElement>(road->Object(), "Group", 10.0f);
    ProbeElement* gem = Add(group->Object(), "Gem", 1.0f);
    // The volume sits on a child without an element of its own, so the target has to be searched
    // for upwards.
    SceneObject* gemVolume = AddChild(gem->Object(), "Volume");
    road->Init();

    struct Case
    {
        SceneObject* other;
        int layer;
        Element* expected;
    };
    const Case cases[] = {
        {gemVolume, 10, gem},          // a child of the element: its nearest element
        {gemVolume, 11, gem},          // any layer of the mask
        {gemVolume, 9, nullptr},       // not an element layer
        {gem->Object(), 0, nullptr},   // default layer
        {group->Object(), 10, group},  // the group's own volume goes to the group...
        {road->Object(), 10, nullptr}, // nothing above the section
    };
    TestPart part;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.other->name + " on layer " + std::to_string(c.layer));
        // The layer stays on the object after the case. The last volume case leaves it at 9, which
        // is why it is set to 10 again before the deliveries.
        c.other->layer = c.layer;
        EXPECT_EQ(Element::ContactTarget(*c.other), c.expected);
    }

    TraceCapture capture;
    gemVolume->layer = 10;
    EXPECT_EQ(Element::DeliverContact(part, *gemVolume, "ArmLeft"), gem);
    EXPECT_EQ(Element::DeliverContact(part, *gemVolume, "LegRight"), gem); // every touching part counts
    ASSERT_EQ(gem->hits.size(), 2u);
    EXPECT_EQ(gem->hits[0], &part);
    const auto hits = capture.OfKind("hit");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]["element"], "ProbeElement");
    EXPECT_EQ(hits[0]["part"], "ArmLeft");

    group->Object()->layer = 10;
    EXPECT_EQ(Element::DeliverContact(part, *group->Object(), "Body"), group); // ...which does nothing
    // Still two: a contact with the group is not passed on to the elements inside it.
    EXPECT_EQ(gem->hits.size(), 2u);
}

TEST_F(ElementTest, WithoutAnElementLayerNothingCounts)
{
    // Replaces the fixture's file before the road is built, leaving out the element layers. Layer
    // 10, which counts in the test above, then finds no target.
    Write("GameConst", R"({"characterLayer": 9})");
    GroupPath* road = Road50();
    ProbeElement* gem = Add(road->Object(), "Gem", 1.0f);
    gem->Object()->layer = 10;
    EXPECT_EQ(Element::ContactTarget(*gem->Object()), nullptr);
}

TEST_F(ElementTest, ThePlaceholderKindReportsAndCarriesOn)
{
    GroupPath* road = Road50();
    Item* item = Add<Item>(road->Object(), "Placeholder", 5.0f);
    TraceCapture capture;
    // Init reports the first error and the OnHit below the second, so their order in the log is
    // known.
    road->Init();
    TestPart part;
    item->OnHit(part);
    std::vector<std::string> errors;
    for (const auto& e : capture.OfKind("log"))
        if (e["level"] == "error") errors.push_back(e["msg"]);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Item.Init"), std::string::npos);
    EXPECT_NE(errors[0].find("Road/Placeholder"), std::string::npos);
    EXPECT_NE(errors[1].find("Item.OnHit"), std::string::npos);
    // 5 / 50 = 0.1. Reporting the error does not keep the element from being placed.
    ExpectNear(item->transform().Position(), road->GetPointAtTime(0.1f)); // still placed
}

TEST_F(ElementTest, InstantiatedElementsKeepTheirDistanceAndRelink)
{
    GroupPath* road = Road50();
    auto* group = Add<GroupElement>(road->Object(), "Group", 10.0f);
    Add(group->Object(), "Gem", 2.0f);
    road->Init();
    // The road is already built when it is copied, so the copy must find its own group and section
    // again in its Init.
    SceneObject* copy = world.Instantiate(*road->Object(), &holder->transform);
    auto* twin = copy->GetComponent<GroupPath>();
    // Set apart from the original, so a gem still linked to the first road would be found in the
    // wrong place.
    twin->transform().SetPosition({50, 0, 0});
    twin->Init();
    auto* twinGem = copy->transform.Find("Group/Gem")->Owner()->GetComponent<ProbeElement>();
    ASSERT_NE(twinGem, nullptr);
    // 10 + 2 again: the copy starts from the authored distances and does not add the group's a
    // second time.
    EXPECT_FLOAT_EQ(twinGem->Position(), 12.0f);
    ExpectNear(twinGem->transform().Position(), twin->GetPointAtTime(0.24f));
}
