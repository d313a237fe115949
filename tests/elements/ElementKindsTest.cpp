// The element kinds through their shipped templates, against a real blob and a host that records
// what the elements ask of the run.

#include "elements/BonusCoinElement.h"
#include "elements/FlightSections.h"
#include "elements/GateElement.h"
#include "elements/IElementHost.h"
#include "elements/Obstacles.h"
#include "elements/Pickups.h"
#include "elements/SlotObstacles.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Random.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/resources/Resources.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/Template.h"
#include "player/Blob.h"
#include "player/BlobMuscle.h"
#include "player/Character.h"
#include "profile/Profile.h"
#include "tests/player/PlayerTestSupport.h"

#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
// Counts what the elements ask of the run, so a test can tell one request from two. The fields
// finished and character are inputs instead: the fixture fills in character, and a test sets
// finished before a contact it expects to be ignored.
struct ElementHost : IElementHost
{
    int gems = 0, keyShows = 0, speedUps = 0, lands = 0;
    bool finished = false;
    Character* character = nullptr;
    void AddEarnedGem(int amount) override { gems += amount; }
    void ShowKeyAmount() override { ++keyShows; }
    void SpeedUp() override { ++speedUps; }
    void Land() override { ++lands; }
    bool Finished() const override { return finished; }
    Character* GetCharacter() const override { return character; }
};

// Each test gets its own world, store, audio, host and character, so sizes and counters start
// afresh. The world, the player host and Frame() come from PlayerWorld.
struct ElementKinds : ::testing::Test, PlayerWorld
{
    MemorySettingsStore store;
    RecordingAudio audio;
    ElementHost elementHost;
    Character* character = nullptr;
    Blob* blob = nullptr;

    // The order matters: the store, the audio, the resource root and the current element host are
    // in place before the first template is spawned, and the blob is fetched only after the
    // character's Init. The fixed seed makes the random draws the same in every run.
    ElementKinds()
    {
        Application::SetStore(&store);
        Application::SetAudio(&audio);
        world.resources().SetRoot(Resources::DefaultRoot());
        IElementHost::SetCurrent(&elementHost);
        character = Spawn("Player/Character")->GetComponent<Character>();
        character->Init();
        blob = character->GetBlob();
        elementHost.character = character;
        Random::InitState(7);
    }
    // This body runs before the members are destroyed, so the global pointers are withdrawn while
    // the store, the audio and the host still exist.
    ~ElementKinds() override
    {
        IElementHost::ClearCurrent(&elementHost);
        Application::SetAudio(nullptr);
        Application::SetStore(nullptr);
    }
    // A path that does not load fails the test with that path in the message and gives null.
    SceneObject* Spawn(const std::string& path)
    {
        const Template* tpl = world.resources().LoadTemplate(world, path);
        EXPECT_NE(tpl, nullptr) << path;
        return tpl ? tpl->Instantiate(world) : nullptr;
    }
    // Init runs at once, on the template's own values. A test that must change a field before Init
    // spawns the object itself and calls Init afterwards. Inside the fixture this name hides the
    // Element class, which is therefore written ::Element here.
    template <class T> T* Element(const std::string& path)
    {
        T* e = Spawn("Elements/" + path)->GetComponent<T>();
        e->Init();
        return e;
    }
    BlobMuscle& Part(BlobType type) { return *blob->Muscle(type); }
    // Puts a part at local x of an obstacle (the part moves, not the obstacle).
    BlobMuscle& PartAt(BlobType type, const ::Element& obstacle, float x)
    {
        BlobMuscle& part = Part(type);
        // TransformPoint reads x in the obstacle's own frame, so the same x means the same slot
        // wherever the obstacle stands.
        part.transform().SetPosition(obstacle.transform().TransformPoint({x, 0.5f, 0.0f}));
        return part;
    }
    // Counts over the whole capture, not since the last call. A test that makes several sounds
    // with one key has to compare with an earlier count.
    int Sounds(const std::string& key)
    {
        int n = 0;
        for (const auto& e : capture.OfKind("sfx"))
            n += e["key"] == key;
        return n;
    }
    // Built before the constructor body runs, so it is already recording while the character is
    // spawned.
    TraceCapture capture;
};
} // namespace

TEST_F(ElementKinds, PickupsGrowTheBlobPayGemsAndKeysOnce)
{
    auto* pickup = Element<BlobElement>("BlobPickup");
    pickup->OnHit(Part(BlobType::Head));
    // The blob starts at 1.0 with all its parts, so the pickup adds 0.1.
    EXPECT_FLOAT_EQ(blob->Size(), 1.1f);
    EXPECT_FALSE(pickup->Object()->ActiveSelf());
    EXPECT_EQ(Sounds("DM-CGS-32"), 1);

    for (int i = 0; i < 3; ++i)
    {
        auto* gem = Element<CoinElement>("Gem");
        EXPECT_FALSE(gem->earnCoinFx->ActiveSelf());
        gem->OnHit(Part(BlobType::Body));
        EXPECT_FALSE(gem->Object()->ActiveSelf());
        ASSERT_TRUE(gem->earnCoinFx);
        // The gem was switched off just above. An effect still parented below it would be inactive
        // in the hierarchy, so this also shows that it was moved out.
        EXPECT_TRUE(gem->earnCoinFx->ActiveInHierarchy()); // released to the pool, playing
    }
    // Three gems at 2 each.
    EXPECT_EQ(elementHost.gems, 6);

    auto* key = Element<KeyElement>("Key");
    // Read first and compared by difference, so the test does not depend on the number of keys a
    // new profile starts with.
    const int before = Profile::Instance()->KeyAmount();
    key->OnHit(Part(BlobType::Body));
    EXPECT_EQ(Profile::Instance()->KeyAmount(), before + 1);
    EXPECT_EQ(elementHost.keyShows, 1);
    EXPECT_EQ(Sounds("DM-CGS-45"), 1);
}

// Two parts are missing and one pickup is taken: the head comes back, the left leg stays lost, and
// the size remains 1.0 because the pickup is spent on the part.
TEST_F(ElementKinds, APickupGivesBackTheFirstMissingPartInsteadOfGrowing)
{
    blob->Decrease(Part(BlobType::Head));
    blob->Decrease(Part(BlobType::LegLeft));
    Element<BlobElement>("BlobPickup")->OnHit(Part(BlobType::Body));
    EXPECT_TRUE(Part(BlobType::Head).alive);
    EXPECT_FALSE(Part(BlobType::LegLeft).alive);
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);
}

TEST_F(ElementKinds, GatesGrowOrShrinkOnceAndAShrinkingGateCanKill)
{
    auto* grow = Element<GateElement>("Gate");
    // Both models are set by hand after Init, so the branch taken does not depend on how the
    // template or Init left them. The active blobModel selects growing.
    grow->blobModel->SetActive(true);
    grow->maceModel->SetActive(false);
    blob->Decrease(Part(BlobType::Head)); // a missing part is not given back by a gate
    grow->OnHit(Part(BlobType::Body));
    // 1.0 plus 0.2, twice what a pickup adds.
    EXPECT_FLOAT_EQ(blob->Size(), 1.2f);
    EXPECT_FALSE(Part(BlobType::Head).alive);
    EXPECT_FALSE(grow->hitCollider->Enabled());
    EXPECT_FALSE(grow->blobModel->ActiveSelf());
    EXPECT_FALSE(grow->maceModel->ActiveSelf());
    // A later contact that still reaches it takes the shrinking branch.
    grow->OnHit(Part(BlobType::Body));
    // The first contact hid blobModel, so this one takes 0.2 off again: 1.2 back to 1.0.
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);

    blob->Decrease(0.2f); // 0.8
    auto* mace = Element<GateElement>("Gate");
    mace->blobModel->SetActive(false);
    mace->maceModel->SetActive(true);
    // 0.8 less 0.2 is 0.6, below the 0.7 a blob needs to live.
    mace->OnHit(Part(BlobType::Body));
    EXPECT_EQ(host.loseCalls, 1);
    // At least one, because the second contact with the first gate also took the shrinking branch
    // and may have sounded the same.
    EXPECT_GE(Sounds("hit-01"), 1);
}

// Three slots of width 1 centred on the object span -1.5 to 1.5, so the slot is the whole part of
// x + 1.5: -1.2 gives 0.3 and slot 0, 0.4 gives 1.9 and slot 1, 1.49 gives 2.99 and slot 2. Beyond
// the ends the answer is -1, or the nearest end slot when clamping.
TEST(SlotIndex, BandsAcrossTheObstacleNumberedFromTheLeft)
{
    World world;
    world.MakeCurrent();
    world.CreateScene("S");
    SceneObject* o = world.CreateObject("Row");
    struct Case
    {
        float x;
        bool clamp;
        int expected;
    } cases[] = {{-1.2f, false, 0}, {0.4f, false, 1}, {1.6f, false, -1}, {-1.6f, false, -1},
                 {1.6f, true, 2},   {-9.0f, true, 0}, {1.49f, false, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(SlotIndex(o->transform, {c.x, 0, 0}, 1.0f, 3, c.clamp), c.expected) << c.x;
    EXPECT_EQ(SlotIndex(o->transform, {0, 0, 0}, 0.0f, 3, true), -1); // no width: no slot
    EXPECT_EQ(SlotIndex(o->transform, {0, 0, 0}, 1.0f, 0, true), -1);
}

TEST_F(ElementKinds, ABoxColumnLosesOneBoxPerHitAndIsGoneAtZero)
{
    auto* boxes = Element<BoxObstacle>("BoxObstacle"); // heights 1, 2, 1
    ColumnBox* middle = boxes->columns[1].Get();
    EXPECT_EQ(middle->Height(), 2);
    // The collider is as tall as the boxes standing, one unit each.
    EXPECT_FLOAT_EQ(middle->boxCollider->size.y, 2.0f);
    // 0.4 lies in the middle band, -0.5 to 0.5. The hit costs one box and also the part that made
    // it.
    boxes->OnHit(PartAt(BlobType::LegLeft, *boxes, 0.4f));
    EXPECT_EQ(middle->Height(), 1);
    EXPECT_FALSE(Part(BlobType::LegLeft).alive);
    ColumnBox* left = boxes->columns[0].Get();
    boxes->OnHit(PartAt(BlobType::ArmLeft, *boxes, -1.2f));
    EXPECT_EQ(left->Height(), 0);
    EXPECT_FALSE(left->Object()->ActiveSelf());
    // Taken before the two misses, so the last check shows that neither of them made a sound.
    const int hits = Sounds("hit-01");
    boxes->OnHit(PartAt(BlobType::ArmRight, *boxes, -1.2f)); // nothing left in that slot
    EXPECT_TRUE(Part(BlobType::ArmRight).alive);
    boxes->OnHit(PartAt(BlobType::ArmRight, *boxes, 1.6f)); // outside the row
    EXPECT_TRUE(Part(BlobType::ArmRight).alive);
    EXPECT_EQ(Sounds("hit-01"), hits);
}

TEST_F(ElementKinds, StrengthBlocksCountOnlyTheBodyAndCostBySize)
{
    auto* row = Element<MaterialObstacle>("MaterialObstacle"); // slots 2 wide: values 0, 1, 2
    // Three slots 2 wide span -3 to 3, so x = 2 falls in the last one, (2 + 3) / 2 = 2.5. Only the
    // part differs from the hit below: an arm changes nothing and leaves the row unhit.
    row->OnHit(PartAt(BlobType::ArmLeft, *row, 2.0f));
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);
    EXPECT_FALSE(row->hited);

    blob->Decrease(0.2f); // 0.8
    row->OnHit(PartAt(BlobType::Body, *row, 2.0f));
    EXPECT_TRUE(row->hited);
    EXPECT_FALSE(row->blockMaterials[2]->ActiveSelf());
    EXPECT_EQ(host.loseCalls, 1); // 0.8 - 0.15 is below 0.7
    // An assertion rather than an expectation, since the volume is read from the same record next.
    ASSERT_EQ(capture.OfKind("sfx").back()["key"], "punch");
    // Compared with a tolerance because a float 0.7 widened to double is not exactly 0.7.
    EXPECT_NEAR(capture.OfKind("sfx").back()["vol"].get<double>(), 0.7, 1e-6);

    auto* empty = Element<MaterialObstacle>("MaterialObstacle");
    // Assigned after Init, so Init does not see them. The -1 marks a slot without a block, and x =
    // -2 falls in it: (-2 + 3) / 2 = 0.5, slot 0. Touching it turns off the row's collider.
    empty->values = {-1, 1, 1};
    empty->OnHit(PartAt(BlobType::Body, *empty, -2.0f));
    EXPECT_FALSE(empty->boxCollider->Enabled());

    for (int run = 0; run < 20; ++run)
    {
        SceneObject* o = Spawn("Elements/MaterialObstacle");
        auto* random = o->GetComponent<MaterialObstacle>();
        // Set before Init, which has to replace each 5 with a value from 0 to 2. Twenty rows of
        // three give 60 values to check.
        random->values = {5, 5, 5};
        random->Init();
        for (int v : random->values)
        {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 2);
        }
    }
}

TEST_F(ElementKinds, BrokenAuthoredDataLeavesTheElementInertWithOneError)
{
    struct Case
    {
        const char* path;
        std::function<void(SceneObject*)> damage;
        const char* message;
    } cases[] = {
        {"PatrolObstacle", [](SceneObject* o) { o->GetComponent<PatrolObstacle>()->time = 0.0f; }, "time"},
        {"SpinObstacle", [](SceneObject* o) { o->GetComponent<SpinObstacle>()->time = -1.0f; }, "time"},
        {"CubeObstacle", [](SceneObject* o) { o->GetComponent<CubeObstacle>()->values = {1}; }, "values"},
        {"MaterialObstacle",
         [](SceneObject* o) {
             // Two values for three slots: the hit at 2.9 below falls in the third, (2.9 + 3) / 2
             // = 2.95, for which there is no value.
             o->GetComponent<MaterialObstacle>()->values = {1, 1};
         },
         "values"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A capture for each case, so the error count does not include those of earlier cases.
        TraceCapture errors;
        SceneObject* o = Spawn(std::string("Elements/") + c.path);
        // The damage must come between spawning and Init, because Init is where the data is
        // checked and the error reported.
        c.damage(o);
        // Looked up by the base class, so one loop serves all four kinds.
        auto* e = o->GetComponent<::Element>();
        e->Init();
        int lines = 0;
        for (const auto& l : errors.OfKind("log"))
            if (l["level"] == "error")
            {
                ++lines;
                EXPECT_NE(l["msg"].get<std::string>().find(c.message), std::string::npos);
                EXPECT_NE(l["msg"].get<std::string>().find(o->Path()), std::string::npos);
            }
        EXPECT_EQ(lines, 1);
        // A hit anywhere on the row does nothing and does not crash.
        e->OnHit(PartAt(BlobType::Body, *e, 2.9f));
        EXPECT_TRUE(Part(BlobType::Body).alive);
        // The blob is shared by the cases, so harm done by one of them would still show in the
        // next.
        EXPECT_FLOAT_EQ(blob->Size(), 1.0f);
    }
}

TEST_F(ElementKinds, APatrolForeseesWhereItsEasedSequenceWillHaveItsMover)
{
    struct Case
    {
        Ease ease;
        bool random;
    } cases[] = {
        {Ease::Linear, false}, {Ease::OutQuad, false}, {Ease::InOutBack, false}, {Ease::OutBack, true}};
    // Half a second at 60 frames a second.
    constexpr int AHEAD_FRAMES = 30;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.ease));
        SceneObject* o = Spawn("Elements/PatrolObstacle");
        auto* p = o->GetComponent<PatrolObstacle>();
        p->start = Vector3(-2.0f, 0.0f, 0.0f);
        // The end differs from the start in both x and z, so a forecast that followed one axis
        // only would fail.
        p->end = Vector3(2.0f, 0.0f, 1.0f);
        p->time = 0.8f;
        p->delay = 0.3f;
        p->ease = c.ease;
        p->random = c.random;
        p->Init();
        // Entry i holds the guess made in frame i for frame i + 30. The first comparison is
        // therefore in frame 30, against entry 0.
        std::vector<Vector3> foreseen;
        // A reference, so each read gives the mover's present place. It is valid only until the
        // patrol is destroyed at the end of the case.
        const Transform& mover = p->move->transform;
        // Over several cycles: the guess made half a second early, against where it went.
        for (int frame = 0; frame < 300; ++frame)
        {
            foreseen.push_back(p->LocalPositionAhead(AHEAD_FRAMES / 60.0f));
            // Looking zero seconds ahead must give the present place, which separates an error in
            // the sequence itself from one in looking forward.
            EXPECT_NEAR(Distance(p->LocalPositionAhead(0.0f), mover.LocalPosition()), 0.0f, 2e-3f) << frame;
            if (frame >= AHEAD_FRAMES)
            {
                const Vector3 guess = foreseen[static_cast<size_t>(frame - AHEAD_FRAMES)];
                EXPECT_NEAR(Distance(guess, mover.LocalPosition()), 0.0f, 2e-3f) << frame;
            }
            // Time moves on only after both checks, so the guess and the mover are read at the
            // same instant.
            Frame();
        }
        world.DestroyImmediate(o);
    }
}

TEST_F(ElementKinds, BlockRowsWithTheWrongNumberOfFlagsShowNothing)
{
    SceneObject* o = Spawn("Elements/BlockObstacle");
    auto* row = o->GetComponent<BlockObstacle>();
    // One flag for a row of several blocks, set before Init reads it.
    row->actives = {true};
    row->Init();
    for (const auto& b : row->blocks)
        EXPECT_FALSE(b->ActiveSelf());
    // The colliders must go off together with the blocks, or the row would stop the player without
    // being seen.
    for (const auto& v : row->colliders)
        EXPECT_FALSE(v->Enabled());
}

TEST_F(ElementKinds, ABalloonCollectsWithinItsRadiusAndLandsOutsideIt)
{
    // The counter is static and outlives a test, so it is set by hand rather than relied on.
    BonusCoinElement::XCount = 1;
    // The limit itself counts as outside: at 1.49 the balloon is collected, at 1.5 the run lands.
    // The distance is taken from a point 0.5 above the head's origin.
    for (float offset : {1.49f, 1.5f})
    {
        auto* balloon = Element<BonusCoinElement>("BonusBalloon");
        const Vector3 headPoint = character->Head()->TransformPoint({0, 0.5f, 0});
        balloon->transform().SetPosition(headPoint + Vector3(0, offset, 0));
        balloon->OnHit(Part(BlobType::Head));
        // Both outcomes switch off every trigger of the balloon, including those on inactive
        // children.
        for (TriggerVolume* v : balloon->Object()->GetComponentsInChildren<TriggerVolume>(true))
            EXPECT_FALSE(v->Enabled());
    }
    // One of the two balloons raised the counter and paid gems, and the other one landed, so each
    // total stands for a single event.
    EXPECT_EQ(BonusCoinElement::XCount, 2);
    EXPECT_EQ(elementHost.gems, BonusCoinElement::BONUS_GEM_VALUE);
    EXPECT_EQ(elementHost.lands, 1);

    // After the landing began, balloons ignore contacts.
    elementHost.finished = true;
    auto* late = Element<BonusCoinElement>("BonusBalloon");
    late->OnHit(Part(BlobType::Head));
    EXPECT_EQ(elementHost.lands, 1);
    // Still enabled, unlike the triggers of the two balloons above: the contact was turned away
    // before it changed anything.
    EXPECT_TRUE(late->Object()->GetComponent<TriggerVolume>()->Enabled());
}

TEST_F(ElementKinds, APlainFinishWithTooFewGatesUsesThemAllAndDoesNotCrash)
{
    SceneObject* finish = Spawn("FinishLine");
    auto* line = finish->GetComponent<FinishLine>();
    std::vector<GateElement*> gates;
    finish->GetComponentsInChildren(gates, true);
    // The pointers were gathered beforehand, so destroying gates does not disturb the loop. The
    // first three remain.
    for (size_t i = 3; i < gates.size(); ++i)
        world.DestroyImmediate(gates[i]->Object());
    line->Init();
    EXPECT_EQ(line->amount, 3);
    // The win trigger stands at the last gate in use, here index 2.
    EXPECT_NEAR(Distance(line->winTrigger->transform.Position(), gates[2]->transform().Position()), 0.0f,
                1e-4f);

    SceneObject* full = Spawn("FinishLine"); // six gates: five are used
    auto* six = full->GetComponent<FinishLine>();
    six->Init();
    EXPECT_EQ(six->amount, 5);
    six->Enter();
    // Adding the flags counts the gates left active by Enter.
    int shown = 0;
    for (const auto& g : six->elements)
        shown += g->Object()->ActiveSelf();
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(Sounds("DM-CGS-46"), 1);
    EXPECT_FALSE(Part(BlobType::Head).alive); // bubble mode
}
