/*
 * Plays hits, growth, finish modes, contacts and skins on a blob loaded from the game's own
 * templates, copied to a scratch folder. BlobScene builds the world and the character; BlobRig
 * adds a trace and a device host, so tests can count haptic ticks and read logged events. Most
 * tests call the blob directly and then check three things that change at different times: the
 * logical state, which changes at once, the scale, which a tween moves over later frames, and the
 * visuals, which hide when a shrink ends. The contact tests go through real trigger volumes
 * instead, and the last test counts heap allocations over a whole series of hits.
 */
#include "player/Blob.h"

#include "PlayerTestSupport.h"
#include "core/CoolPool.h"
#include "core/GameConst.h"
#include "core/GameConstanst.h"
#include "level/Element.h"
#include "platform/host/DesktopHost.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/render/Renderers.h"
#include "platform/resources/Resources.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "platform/tween/Tweens.h"
#include "player/BlobMuscle.h"
#include "player/BlobRenderer.h"
#include "player/Character.h"
#include "player/SkinModel.h"
#include "profile/ShopManager.h"
#include "services/AndroidTaptic.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

using namespace sq;
namespace fs = std::filesystem;

namespace
{
// An element that records who touched it.
class ProbeElement : public ComponentT<ProbeElement, Element>
{
public:
    static constexpr const char* TYPE = "ProbeElement";
    std::vector<BlobType> hits;
    void Init() override {}
    // Colliders that are not blob muscles are ignored, so the list holds just the parts that
    // touched, in order of contact.
    void OnHit(IPlayerCollider& collider) override
    {
        if (auto* part = dynamic_cast<BlobMuscle*>(&collider)) hits.push_back(part->type);
    }
};
SQ_REGISTER_COMPONENT(ProbeElement)

constexpr BlobType ALL_TYPES[] = {BlobType::Head,     BlobType::Body,    BlobType::ArmLeft,
                                  BlobType::ArmRight, BlobType::LegLeft, BlobType::LegRight};

// The game's own player and effect templates in a private assets folder, with one extra skin.
// Backends come first, so that they outlive the world.
struct BlobBackends
{
    MemorySettingsStore store;
    DesktopHost device; // records the haptic ticks
};

// The character with its blob, made in a world with no trace and, unless `withHost`, no host:
// as a headless run without a trace plays.
struct BlobScene : BlobBackends, PlayerWorld
{
    ScratchDir scratch;
    fs::path dir = scratch.Path();
    Character* character = nullptr;
    Blob* blob = nullptr;

    // The order matters: the assets and the extra skin are on disk before the resource root is
    // set, and the store, the host and the chosen skin are in place before the character is loaded
    // and initialised, because the blob is already dressed when this returns.
    explicit BlobScene(const std::string& skin = "", bool withHost = false)
    {
        fs::path assets = SQ_ASSETS_DIR;
        // An entry that the assets folder lacks is skipped here without an error.
        for (const char* entry : {"Player", "Effects", "Skins", "GameConst.json", "ShopData.json"})
            if (fs::exists(assets / entry))
                fs::copy(assets / entry, dir / entry, fs::copy_options::recursive);
        // The blobType numbers 0 to 5 follow the order of ALL_TYPES. The main colour and the
        // bubble colour differ, so a test can tell which of the two an effect was given.
        Write("Skins/Lava", R"({"name":"Lava","components":[
            {"type":"SkinModel","mainColor":[1,0.3,0.1,1],"bubble":"Bubble"},{"type":"Animator"}],
          "children":[
            {"name":"HeadVisual","components":[{"type":"BlobRenderer","blobType":0},{"type":"MeshRenderer"}]},
            {"name":"BodyVisual","components":[{"type":"BlobRenderer","blobType":1},{"type":"MeshRenderer"}]},
            {"name":"ArmLeftVisual","components":[{"type":"BlobRenderer","blobType":2}]},
            {"name":"ArmRightVisual","components":[{"type":"BlobRenderer","blobType":3}]},
            {"name":"LegLeftVisual","components":[{"type":"BlobRenderer","blobType":4}]},
            {"name":"LegRightVisual","components":[{"type":"BlobRenderer","blobType":5}]},
            {"name":"Bubble","components":[{"type":"MeshRenderer","color":[1,0.5,0.2,0.4]}]}]})");
        world.resources().SetRoot(dir);
        Application::SetStore(&store);
        if (withHost) HostBridge::SetCurrent(&device);
        if (!skin.empty()) ShopManager::Instance()->SetCurrentSkin(skin);
        const Template* tpl = world.resources().LoadTemplate(world, "Player/Character");
        // Leaves character and blob null, which is why tests assert on the blob before using it.
        if (!tpl) return;
        character = tpl->Instantiate(world)->GetComponent<Character>();
        character->Init();
        blob = character->GetBlob();
    }
    void Write(const std::string& path, const std::string& text)
    {
        // Makes the parent folder first, since an output stream does not create missing folders
        // and would fail quietly.
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / (path + ".json")) << text;
    }

    BlobMuscle* Part(BlobType t) const { return blob->Muscle(t); }
    // Uses the overload of Decrease that takes a muscle, as a hit on that part does. The overload
    // that takes a number shrinks the blob without naming a part.
    void Hit(BlobType t) { blob->Decrease(*Part(t)); }
    // Goes by the alive flag, which drops at the hit, while the visual is still shrinking. The
    // result is in ALL_TYPES order, so tests can compare it with a literal list.
    std::vector<BlobType> Attached() const
    {
        std::vector<BlobType> out;
        for (BlobType t : ALL_TYPES)
            if (Part(t)->alive) out.push_back(t);
        return out;
    }
    std::string AnimState() const { return blob->Animator()->state; }
    bool BubbleShown() const { return blob->bubbleModel->ActiveSelf(); }
    SceneObject* Visual(BlobType t) const { return Part(t)->blobRenderer->Object(); }
};

// The trace comes first, so that it records the blob's making.
struct Traced
{
    TraceCapture trace;
};

struct BlobRig : Traced, BlobScene
{
    explicit BlobRig(const std::string& skin = "") : BlobScene(skin, true) {}
    // Counts the vibrate events in the trace from the start of the rig, not since the last call.
    int Haptics() const
    {
        int n = 0;
        for (const auto& e : trace.OfKind("haptic"))
            n += e["op"] == "vibrate";
        return n;
    }
};
using BlobFixture = RigFixture<BlobRig>;
} // namespace

TEST_F(BlobFixture, InitFindsEveryPartWithItsVisualAndDressesTheEffects)
{
    ASSERT_NE(blob, nullptr);
    ASSERT_EQ(blob->muscles.size(), 6u);
    // Both the order and the wiring are checked, because the order of this list decides which
    // missing part comes back first.
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(blob->muscles[i].first, ALL_TYPES[i]);
        BlobMuscle* m = blob->muscles[i].second.Get();
        ASSERT_TRUE(m->blobRenderer);
        EXPECT_EQ(m->blobRenderer->type, m->type);
        EXPECT_EQ(m->GetBlob(), blob);
        EXPECT_TRUE(m->alive);
        EXPECT_EQ(m->Object()->layer, GameConstanst::Player);
        auto* volume = m->Object()->GetComponent<TriggerVolume>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->dynamic);
    }
    ASSERT_NE(blob->GetSkinModel(), nullptr);
    EXPECT_EQ(blob->GetSkinModel()->Object()->name, "Model");
    EXPECT_FALSE(BubbleShown());
    ASSERT_NE(blob->Animator(), nullptr);
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);

    // The skin's bubble look goes to the run's pickups and to the explosion's drops.
    ASSERT_EQ(host.bubbleMaterials.size(), 1u);
    MaterialPtr bubble = host.bubbleMaterials[0];
    EXPECT_EQ(bubble, blob->bubbleModel->GetComponent<MeshRenderer>()->SharedMaterial());
    CoolPool* pool = CoolPool::Instance();
    // The hit effects come with copies made ahead for the hits of a run.
    const std::pair<const char*, int> pools[] = {{Blob::EXPLODE_FX_TAG, Blob::EXPLODE_POOL_SIZE},
                                                 {Blob::SPLAT_FX_TAG, Blob::SPLAT_POOL_SIZE},
                                                 {Blob::INCREASE_ANIMATION_TAG, Blob::FX_POOL_SIZE},
                                                 {Blob::DECREASE_ANIMATION_TAG, Blob::FX_POOL_SIZE}};
    for (const auto& [tag, size] : pools)
    {
        // The copies must be in the pool but inactive: one that was already active would show an
        // effect before the first hit.
        SCOPED_TRACE(tag);
        ASSERT_EQ(pool->pooledDict[tag].size(), static_cast<size_t>(size));
        for (const Ref<SceneObject>& copy : pool->pooledDict[tag])
            EXPECT_FALSE(copy->ActiveSelf());
    }
    Color main = blob->GetSkinModel()->mainColor;
    SceneObject* explode = pool->pooledDict[Blob::EXPLODE_FX_TAG][0].Get();
    // The explosion takes the skin's main colour for its particles and the bubble material for its
    // first child, while the splat takes the main colour for its mesh.
    EXPECT_EQ(explode->GetComponent<ParticleEmitter>()->startColor, main);
    EXPECT_EQ(explode->transform.GetChild(0)->Owner()->GetComponent<MeshRenderer>()->SharedMaterial(),
              bubble);
    SceneObject* splat = pool->pooledDict[Blob::SPLAT_FX_TAG][0].Get();
    EXPECT_EQ(splat->GetComponentInChildren<MeshRenderer>(true)->SharedMaterial()->color, main);

    auto events = trace.OfKind("blob");
    // Building the blob writes a single event even though six parts are set up.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["size"], 1.0);
    EXPECT_EQ(events[0]["parts"].size(), 6u);
}

TEST_F(BlobFixture, CharacterTemplateCarriesTheBlobOnItsHeadAnchor)
{
    ASSERT_NE(character, nullptr);
    ASSERT_NE(character->Head(), nullptr);
    ASSERT_NE(character->FlowCamera(), nullptr);
    EXPECT_EQ(character->Head()->Owner()->name, "Head");
    EXPECT_EQ(character->FlowCamera()->Owner()->name, "FlowCamera");
    EXPECT_TRUE(blob->transform().IsChildOf(character->Head()));
    for (auto [call, state] : {std::pair{&Character::Play, "run"}, std::pair{&Character::WarmUp, "idle"},
                               std::pair{&Character::Lose, "dead"}})
    {
        (character->*call)();
        EXPECT_EQ(AnimState(), state);
    }
}

// A body hit takes the head and both arms together, with one haptic tick for each, so three ticks.
// The legs stay on, so the gait is still a run, and the size does not change while parts are there
// to lose.
TEST_F(BlobFixture, BodyHitLosesHeadAndArmsButKeepsRunning)
{
    Hit(BlobType::Body);
    EXPECT_EQ(Attached(), (std::vector<BlobType>{BlobType::Body, BlobType::LegLeft, BlobType::LegRight}));
    EXPECT_EQ(Haptics(), 3);
    EXPECT_EQ(AnimState(), "run");
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);
    EXPECT_FALSE(BubbleShown());
    auto events = trace.OfKind("blob");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back()["parts"], (OrderedJson{"Body", "LegLeft", "LegRight"}));
}

TEST_F(BlobFixture, LosingPartsChangesTheGaitUntilABareBubbleShrinks)
{
    struct Step
    {
        BlobType hit;
        const char* anim;
        bool bubble;
        float size;
    };
    // Losing one leg gives the hop and losing the second gives the crawl, which then stays. Size
    // holds at 1.0 through four hits; the fifth takes the last arm and leaves a bare body, so it
    // turns to a bubble and drops to 0.9, and the sixth finds no part to take and drops it to 0.8.
    const Step steps[] = {
        {BlobType::LegLeft, "oneleg", false, 1.0f}, {BlobType::LegRight, "crawl", false, 1.0f},
        {BlobType::Head, "crawl", false, 1.0f},     {BlobType::ArmLeft, "crawl", false, 1.0f},
        {BlobType::ArmRight, "crawl", true, 0.9f}, // the hit that makes the bubble also shrinks it
        {BlobType::Body, "crawl", true, 0.8f},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(BlobTypeName(s.hit));
        Hit(s.hit);
        EXPECT_EQ(AnimState(), s.anim);
        EXPECT_EQ(blob->bubbleOnly, s.bubble);
        EXPECT_EQ(BubbleShown(), s.bubble);
        // The bubble model and the body visual stand in for each other, so exactly one of them is
        // shown.
        EXPECT_EQ(Visual(BlobType::Body)->ActiveSelf(), !s.bubble);
        EXPECT_NEAR(blob->Size(), s.size, 1e-6f);
    }
    EXPECT_TRUE(Part(BlobType::Body)->alive); // a body hit never takes the body itself
    EXPECT_EQ(host.loseCalls, 0);
}

TEST(Blob, EachExtraGrowthBuysOneMoreBubbleHit)
{
    for (int growths : {0, 1, 2})
    {
        SCOPED_TRACE(growths);
        BlobRig r;
        ASSERT_NE(r.blob, nullptr);
        // The blob is still whole here, so each call adds 0.1 to the size instead of giving a part
        // back.
        for (int i = 0; i < growths; ++i)
            r.blob->Increase();
        for (BlobType t : {BlobType::LegLeft, BlobType::LegRight, BlobType::Head})
            r.Hit(t);
        int hits = 0;
        // The cap of 10 ends the loop should the run never be lost; the largest count expected is
        // 5.
        while (r.host.loseCalls == 0 && hits < 10)
        {
            r.Hit(BlobType::Body);
            ++hits;
        }
        // The first body hit takes the last arm, making the bubble, and already shrinks it.
        EXPECT_EQ(hits, 3 + growths);
        // With no growth the size goes 1.0, 0.9, 0.8 and then just under the minimum on the third
        // hit. One growth starts at 1.1 and needs a fourth, two start at 1.2 and need a fifth.
        EXPECT_LT(r.blob->Size(), Blob::MIN_SIZE);
        EXPECT_EQ(r.host.loseCalls, 1);
        // Losing takes the body as well, which no single body hit does.
        EXPECT_TRUE(r.Attached().empty());
        EXPECT_FALSE(r.BubbleShown());
    }
}

// The minimum is compared in float. Taking 0.1f from 1.0f three times gives about 0.69999993,
// while 0.7f is about 0.69999999, so the third shrink falls below it. Double arithmetic or a
// tolerance could change how many hits a blob survives.
TEST_F(BlobFixture, ThirdShrinkFromOneIsFatalInSinglePrecision)
{
    blob->Decrease(blob->growSize);
    blob->Decrease(blob->growSize);
    EXPECT_EQ(host.loseCalls, 0);
    EXPECT_GE(blob->Size(), 0.7f);
    blob->Decrease(blob->growSize);
    EXPECT_LT(blob->Size(), 0.7f);
    EXPECT_EQ(host.loseCalls, 1);
    EXPECT_TRUE(Attached().empty());
}

TEST_F(BlobFixture, IncreaseGivesBackTheFirstMissingPartOrGrows)
{
    Hit(BlobType::LegRight);
    // The head is lost after the leg, so order of loss and order of hierarchy differ and the next
    // call shows which one counts.
    Hit(BlobType::Head);
    blob->Increase(); // parts come back in hierarchy order: the head before the leg
    EXPECT_TRUE(Part(BlobType::Head)->alive);
    EXPECT_FALSE(Part(BlobType::LegRight)->alive);
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);
    blob->Increase();
    EXPECT_TRUE(Part(BlobType::LegRight)->alive);
    // The gait follows the parts: with both legs back the blob runs again without a separate call.
    EXPECT_EQ(AnimState(), "run");
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);

    blob->Increase();
    // Size is the logical value and jumps to 1.1 at once. The transform follows through a 0.35
    // second tween, so it is between 1.0 and 1.1 after 10 frames and has arrived after 30.
    EXPECT_NEAR(blob->Size(), 1.1f, 1e-6f);
    EXPECT_FLOAT_EQ(blob->resizeTween.Duration(), 0.35f);
    Frames(10);
    EXPECT_GT(blob->transform().LocalScale().x, 1.0f);
    EXPECT_LT(blob->transform().LocalScale().x, 1.1f);
    Frames(20);
    EXPECT_NEAR(blob->transform().LocalScale().x, 1.1f, 1e-5f);
}

TEST_F(BlobFixture, SecondGrowthReplacesTheRunningScaleTween)
{
    blob->Increase();
    Frames(5);
    // Keeps a handle to the first tween, because the second growth overwrites resizeTween. If the
    // old tween stayed active, both would write the same scale and the blob could end at 1.1
    // instead of 1.2.
    Tween first = blob->resizeTween;
    blob->Increase();
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(blob->resizeTween.IsActive());
    Frames(30);
    EXPECT_NEAR(blob->transform().LocalScale().x, 1.2f, 1e-5f);
    EXPECT_NEAR(blob->transform().LocalScale().z, 1.2f, 1e-5f);
}

TEST_F(BlobFixture, APartShrinksAwayThenItsVisualHides)
{
    Hit(BlobType::ArmLeft);
    Frames(10);
    // Taken in the middle of the shrink: the part is already detached, but its visual must stay
    // shown until the scale reaches zero.
    float mid = Part(BlobType::ArmLeft)->transform().LocalScale().x;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    EXPECT_TRUE(Visual(BlobType::ArmLeft)->ActiveSelf());
    // The visual shrinks with its part.
    EXPECT_NEAR(Visual(BlobType::ArmLeft)->transform.LocalScale().y, 0.24f * mid, 1e-5f);
    Frames(15);
    EXPECT_FLOAT_EQ(Part(BlobType::ArmLeft)->transform().LocalScale().x, 0.0f);
    EXPECT_FALSE(Visual(BlobType::ArmLeft)->ActiveSelf());

    // Back on before the shrink finished: the visual stays.
    Hit(BlobType::Head);
    Frames(5);
    // The left arm is still missing too, but the head comes first in the hierarchy, so this call
    // brings back the head. The 30 frames that follow outlast the interrupted shrink, so a hide
    // left over from it would show in the checks below.
    blob->Increase();
    Frames(30);
    EXPECT_TRUE(Visual(BlobType::Head)->ActiveSelf());
    EXPECT_NEAR(Part(BlobType::Head)->transform().LocalScale().x, 1.0f, 1e-5f);
}

TEST_F(BlobFixture, BubbleModeAndHumanModeAtTheFinish)
{
    // Sheds every part but the body without costing any size, unlike the hit that makes a bubble
    // in play, which also takes 0.1.
    blob->BubbleMode();
    EXPECT_EQ(Attached(), (std::vector<BlobType>{BlobType::Body}));
    EXPECT_TRUE(blob->bubbleOnly);
    EXPECT_TRUE(BubbleShown());
    EXPECT_FALSE(Visual(BlobType::Body)->ActiveSelf());
    EXPECT_FLOAT_EQ(blob->Size(), 1.0f);
    // Lets the shrinks finish and hide the visuals, so that HumanMode has to show them again and
    // not merely stop a running shrink.
    Frames(30);
    blob->HumanMode();
    EXPECT_EQ(Attached().size(), 6u);
    EXPECT_EQ(AnimState(), "run");
    EXPECT_FALSE(BubbleShown());
    Frames(30);
    for (BlobType t : ALL_TYPES)
        EXPECT_TRUE(Visual(t)->ActiveSelf()) << BlobTypeName(t);
}

TEST_F(BlobFixture, HitEffectsAppearAtTheBlobAndOnlyTheExplosionGoesBack)
{
    // The 20 degree tilt separates the blob's up axis from the world's: cos 20 is about 0.94, so a
    // splat that stood on the world axis would fail the 0.99 limit below.
    character->Object()->transform.SetPositionAndRotation({1.0f, 0.0f, 20.0f}, Euler(20.0f, 0.0f, 0.0f));
    Hit(BlobType::Head);
    CoolPool* pool = CoolPool::Instance();
    // Entry 0 is the copy that the first hit takes. The plain pointers stay good when the pool's
    // list grows later, since the list holds references and not the objects themselves.
    SceneObject* explode = pool->pooledDict[Blob::EXPLODE_FX_TAG][0].Get();
    SceneObject* splat = pool->pooledDict[Blob::SPLAT_FX_TAG][0].Get();
    EXPECT_TRUE(explode->ActiveSelf());
    EXPECT_TRUE(splat->ActiveSelf());
    EXPECT_EQ(explode->transform.Position(), blob->transform().Position());
    EXPECT_EQ(splat->transform.Position(), blob->transform().Position());
    // Stood on the blob's up axis, then spun about the world's.
    EXPECT_NEAR(splat->transform.Up().y, blob->transform().Up().y, 1e-5f);
    EXPECT_LT(splat->transform.Up().y, 0.99f);
    // Five seconds and a few frames, enough for the explosion to be handed back. The splat stays
    // where it landed.
    Frames(60 * 5 + 5);
    EXPECT_FALSE(explode->ActiveSelf());
    EXPECT_TRUE(splat->ActiveSelf());
    const Vector3 landed = splat->transform.Position();
    character->Object()->transform.SetPosition({-1.0f, 0.0f, 30.0f});
    // Every later hit takes a splat made ahead; past those the pool grows rather than moving the
    // first splat.
    for (int i = 1; i < Blob::SPLAT_POOL_SIZE; ++i)
        Hit(BlobType::ArmLeft);
    // The head hit used one splat and the loop SPLAT_POOL_SIZE - 1 more, so the pool is now used
    // up exactly. The loop hits the same arm over and over: a hit on a part that is already off
    // still leaves a splat. Being a reference, this also sees the pool grow at the next hit.
    auto& splats = pool->pooledDict[Blob::SPLAT_FX_TAG];
    EXPECT_EQ(splats.size(), static_cast<size_t>(Blob::SPLAT_POOL_SIZE));
    for (const Ref<SceneObject>& s : splats)
        EXPECT_TRUE(s->ActiveSelf());
    EXPECT_EQ(splats.back()->transform.Position(), blob->transform().Position());
    Hit(BlobType::ArmRight);
    EXPECT_EQ(splats.size(), static_cast<size_t>(Blob::SPLAT_POOL_SIZE) + 1);
    EXPECT_EQ(splat->transform.Position(), landed);
}

TEST_F(BlobFixture, MissingPartTypeIsLoggedAndSkipped)
{
    // The body hit below still asks for the head. It must log the gap and go on to the two arms,
    // which give the two haptic ticks.
    blob->muscles.erase(blob->muscles.begin()); // no head entry any more
    Hit(BlobType::Body);
    bool logged = false;
    for (const auto& e : trace.OfKind("log"))
        logged |= e["msg"] == "Not found Head";
    EXPECT_TRUE(logged);
    EXPECT_FALSE(Part(BlobType::ArmLeft)->alive);
    EXPECT_EQ(Haptics(), 2);
}

namespace
{
struct ContactRig : BlobRig
{
    ProbeElement* probe = nullptr;
    // The probe starts inactive, so nothing touches it until a test calls Touch.
    ContactRig()
    {
        // A small box at head height only: 1.55 above the blob, away from the body.
        SceneObject* o = world.CreateObject("Probe");
        o->layer = GameConstanst::Element;
        o->AddComponent<TriggerVolume>()->size = Vector3(0.1f);
        probe = o->AddComponent<ProbeElement>();
        o->SetActive(false);
    }
    // Moves the probe into place before activating it, so the contact begins at the head and not
    // on the way there. Three frames let the contact be reported; the frame after deactivation
    // lets it end, so that the next call makes a fresh contact.
    void Touch(int layer = GameConstanst::Element)
    {
        SceneObject* o = probe->Object();
        o->layer = layer;
        o->transform.SetPosition(blob->transform().Position() + Vector3(0.0f, 1.75f, 0.0f));
        o->SetActive(true);
        Frames(3);
        o->SetActive(false);
        Frames(1);
    }
};
using ContactFixture = RigFixture<ContactRig>;
} // namespace

TEST_F(ContactFixture, AttachedPartsHandContactsToElementsOnlyWhilePlaying)
{
    // The probe overlaps for three frames, yet one hit is recorded: a contact counts when it
    // begins, not on each frame.
    Touch();
    EXPECT_EQ(probe->hits, (std::vector<BlobType>{BlobType::Head}));
    auto hits = trace.OfKind("hit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["part"], "Head");

    // From here each block spoils one condition, expects the count to stay at 1, and restores the
    // condition so that the next block tests its own alone.
    host.playing = false;
    Touch();
    EXPECT_EQ(probe->hits.size(), 1u);
    host.playing = true;

    Touch(GameConstanst::Gameplay); // not an element layer
    EXPECT_EQ(probe->hits.size(), 1u);

    Part(BlobType::Head)->alive = false; // detached, scale kept so the volume still overlaps
    Touch();
    EXPECT_EQ(probe->hits.size(), 1u);
    Part(BlobType::Head)->alive = true;

    // Comes last because the current host is not put back afterwards.
    IPlayerHost::ClearCurrent(&host); // no run at all
    Touch();
    EXPECT_EQ(probe->hits.size(), 1u);
}

TEST(BlobSkin, AnotherSkinReplacesTheDefaultModel)
{
    BlobRig r("Lava");
    ASSERT_NE(r.blob, nullptr);
    // The built-in model stays under the blob and is switched off, so it can still be found by
    // name.
    SceneObject* defaultModel = r.blob->transform().Find("Model")->Owner();
    EXPECT_FALSE(defaultModel->ActiveSelf());
    ASSERT_NE(r.blob->GetSkinModel(), nullptr);
    SceneObject* skin = r.blob->GetSkinModel()->Object();
    EXPECT_EQ(skin->transform.Parent(), &r.blob->transform());
    EXPECT_EQ(r.blob->GetSkinModel()->mainColor, (Color{1.0f, 0.3f, 0.1f, 1.0f}));
    EXPECT_EQ(r.blob->Animator()->Object(), skin);
    // Each muscle must point at a visual of the new skin. One still tied to the old model would
    // drive an object that is not shown.
    for (BlobType t : ALL_TYPES)
        EXPECT_TRUE(r.Visual(t)->transform.IsChildOf(&skin->transform)) << BlobTypeName(t);
    EXPECT_EQ(r.blob->bubbleModel->transform.Parent(), &skin->transform);
    EXPECT_FALSE(r.BubbleShown());
    ASSERT_EQ(r.host.bubbleMaterials.size(), 1u);
    EXPECT_EQ(r.host.bubbleMaterials[0]->color, (Color{1.0f, 0.5f, 0.2f, 0.4f}));
    SceneObject* splat = CoolPool::Instance()->pooledDict[Blob::SPLAT_FX_TAG][0].Get();
    EXPECT_EQ(splat->GetComponentInChildren<MeshRenderer>(true)->SharedMaterial()->color,
              (Color{1.0f, 0.3f, 0.1f, 1.0f}));
}

TEST(BlobSkin, DefaultOrUnknownSkinKeepsTheBuiltInModel)
{
    // The empty name leaves the shop's current skin untouched, while the other name is set but has
    // no template, so both ways of falling back are covered.
    for (const char* skin : {"", "NoSuchSkin"})
    {
        SCOPED_TRACE(skin);
        BlobRig r(skin);
        ASSERT_NE(r.blob, nullptr);
        EXPECT_EQ(r.blob->transform().ChildCount(), 7); // the model and six parts, nothing added
        ASSERT_NE(r.blob->GetSkinModel(), nullptr);
        EXPECT_EQ(r.blob->GetSkinModel()->Object()->name, "Model");
        EXPECT_TRUE(r.blob->GetSkinModel()->Object()->ActiveSelf());
    }
}

TEST(BlobSkin, EveryCatalogueSkinDressesAllSixParts)
{
    std::vector<std::string> skins;
    {
        // The names are copied out and this rig is destroyed before the loop builds its own, so
        // two worlds do not exist at once.
        BlobRig probe;
        skins = ShopManager::Instance()->Data().skinList;
    }
    // With a single skin the loop would prove little more than the default model does.
    ASSERT_GT(skins.size(), 1u);
    for (const std::string& skin : skins)
    {
        SCOPED_TRACE(skin);
        BlobRig r(skin);
        ASSERT_NE(r.blob, nullptr);
        ASSERT_NE(r.blob->GetSkinModel(), nullptr);
        const Transform& model = r.blob->GetSkinModel()->transform();
        for (BlobType t : ALL_TYPES)
        {
            ASSERT_TRUE(r.Part(t)->blobRenderer) << BlobTypeName(t);
            EXPECT_TRUE(r.Visual(t)->transform.IsChildOf(&model)) << BlobTypeName(t);
        }
        ASSERT_TRUE(r.blob->bubbleModel);
        EXPECT_TRUE(r.blob->bubbleModel->transform.IsChildOf(&model));
        // Bubble mode is entered for each skin because it uses the skin's own bubble model, and
        // problems there would otherwise not reach the log check below.
        r.blob->BubbleMode();
        EXPECT_TRUE(r.BubbleShown());
        for (const auto& e : r.trace.OfKind("log"))
            EXPECT_NE(e["level"], "error") << e.dump();
    }
}

// Once a run has had its first hit, a hit allocates nothing: its splat was made with the pool, the
// part's shrink calls back through a pointer that fits the callback's own storage, and tween
// records, handles' life blocks and timed calls are reused. (Under AddressSanitizer life blocks
// come from the heap on purpose, so that it can check them.)
TEST(BlobHits, HitsAfterTheFirstOfARunAllocateNothing)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "blocks are not reused under AddressSanitizer";
#endif
    // BlobScene and not BlobRig: recording trace events would allocate and be counted against the
    // hits.
    BlobScene scene;
    ASSERT_NE(scene.blob, nullptr);
    // The 30 frames after each step let the shrink and the regrowth end, so every round starts
    // from a whole blob and Increase returns the part instead of growing the size.
    auto hitAndMend = [&](BlobType t)
    {
        scene.Hit(t);
        scene.Frames(30);
        scene.blob->Increase(); // the part comes back
        scene.Frames(30);
    };
    constexpr int HITS = 8;
    auto hits = [&]
    {
        for (int i = 0; i < HITS; ++i)
            hitAndMend(i % 2 ? BlobType::ArmLeft : BlobType::Head);
        // Six seconds outlast the five or so that an explosion stays out, so the second series
        // starts with its copies back in the pool.
        scene.Frames(60 * 6); // every explosion handed back
    };
    // The first hits make the world's haptic state and fill the free lists with as many pending
    // hand-backs as the hits leave at once.
    hits();
    // Taken after one full series, so memory acquired during warm-up is not counted.
    const long before = AllocationCount();
    hits();
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(scene.Attached().size(), 6u);
    const auto& splats = CoolPool::Instance()->pooledDict[Blob::SPLAT_FX_TAG];
    // Splats are not handed back, so both series together need 16. An unchanged pool size shows
    // that all of them were made ahead.
    EXPECT_EQ(splats.size(), static_cast<size_t>(Blob::SPLAT_POOL_SIZE));
    int landed = 0;
    for (const Ref<SceneObject>& s : splats)
        landed += s->ActiveSelf();
    EXPECT_EQ(landed, 2 * HITS);
}
