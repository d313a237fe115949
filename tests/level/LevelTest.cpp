/*
 * Drives a Level through hand-made sections and checks how it chains them, advances along them and
 * reports the end of the run. Init validates the roads, appends a finish resource when there is
 * one, joins the sections end to start and sets the run to its start position. DoFrame then
 * advances by speed times smoothDeltaTime and either moves the character or changes section. Some
 * tests set smoothDeltaTime and call DoFrame directly; others use LevelDriver so that whole world
 * frames run.
 */
#include "level/EnvironmentPart.h"
#include "platform/render/Renderers.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"
#include "tests/level/LevelTestKit.h"

#include <nlohmann/json.hpp>

using namespace sq;
using namespace levelkit;
using RoadCreator::GroupPath;

namespace
{
// Calls the level's frame the way the gameplay controller's frame step does.
class LevelDriver : public ComponentT<LevelDriver>
{
public:
    static constexpr const char* TYPE = "LevelDriver";
    Level* level = nullptr;
    LevelDriver() { UseUpdate(); }
    void Update() override { level->DoFrame(); }
};

// A section kind that only a finish resource brings in; it is counted in the progress length.
class BonusFinishProbe : public ProbeSectionT<BonusFinishProbe>
{
public:
    static constexpr const char* TYPE = "BonusFinishProbe";
    // Adds length to the base section's fields, so a template's JSON can set it; the finish
    // resource written further down gives 7.
    void Fields(FieldVisitor& v) override
    {
        LevelPart::Fields(v);
        v.Field("length", length);
    }
};
// Registration lets a template name this type in its components list.
SQ_REGISTER_COMPONENT(BonusFinishProbe)

std::vector<std::string> ErrorLines(const TraceCapture& capture)
{
    std::vector<std::string> out;
    for (const auto& e : capture.OfKind("log"))
        if (e.value("level", "") == "error") out.push_back(e.value("msg", ""));
    return out;
}

using LevelTest = LevelWorld;
} // namespace

TEST_F(LevelTest, ChainsSectionsEndToEndAndKeepsTheFirstInPlace)
{
    Level* level = MakeLevel();
    GroupPath* corner = AddRoad(level->Object(), "Corner", {{0, 0, 0}, {0, 0, 20}, {20, 0, 20}});
    corner->transform().SetPosition({5, 0, 0});
    GroupPath* straight = AddRoad(level->Object(), "Straight", {{0, 0, 0}, {0, 0, 10}});
    ProbeSection* tail = AddProbe(level->Object(), "Tail", 4.0f);

    ASSERT_TRUE(level->Init());
    ASSERT_EQ(level->levelParts.size(), 3u);
    ExpectNear(corner->transform().Position(), {5, 0, 0});
    // The corner ends at (20,0,20) in its own space and stands at (5,0,0), so the next section
    // starts at (25,0,20). The corner's last segment heads along +x, which turns the straight
    // road's +z that way and puts its end 10 units on, at x 35.
    ExpectNear(straight->transform().Position(), {25, 0, 20});
    ExpectNear(straight->transform().Forward(), {1, 0, 0});
    ExpectNear(straight->GetPointAtTime(1.0f), {35, 0, 20});
    ExpectNear(tail->transform().Position(), {35, 0, 20});
    ExpectNear(tail->transform().Forward(), {1, 0, 0});

    EXPECT_EQ(corner->Backward.Get(), nullptr);
    EXPECT_EQ(corner->Next.Get(), straight);
    EXPECT_EQ(straight->Backward.Get(), corner);
    EXPECT_EQ(straight->Next.Get(), tail);
    EXPECT_EQ(tail->Next.Get(), nullptr);
    EXPECT_FLOAT_EQ(level->Length(), corner->Length() + straight->Length() + 4.0f);
    EXPECT_EQ(level->iPath, 0);
    EXPECT_FLOAT_EQ(level->travelDistance, GameConstanst::StartPosition);
    EXPECT_TRUE(corner->Initialized());
    EXPECT_TRUE(straight->Initialized());
}

TEST_F(LevelTest, AFrameStaysOnTheSectionUpToItsEndAndDropsTheOvershoot)
{
    // Section of 10 units; the run starts at 6 and one frame covers 0.5 s x speed.
    struct Case
    {
        float speed;
        bool changes;
    };
    // The start at 6 plus 0.5 * 8 lands exactly on 10, which still counts as inside. A speed of
    // 8.001 gives 10.0005 and changes section; 50 gives 31, and the 21 units beyond the end are
    // dropped rather than carried over.
    const Case cases[] = {{8.0f, false}, {7.999f, false}, {8.001f, true}, {50.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        Level* level = MakeLevel();
        ProbeSection* first = AddProbe(level->Object(), "First", 10.0f);
        ProbeSection* second = AddProbe(level->Object(), "Second", 10.0f);
        second->speed = 12.0f;
        ASSERT_TRUE(level->Init());
        // Parks the character far from the track, so that a frame which leaves it alone can be
        // told from one which places it.
        character->transform.SetPosition({100, 100, 100});
        host.speed = c.speed;
        world.time.smoothDeltaTime = 0.5f;
        level->DoFrame();
        if (c.changes)
        {
            EXPECT_EQ(level->iPath, 1);
            EXPECT_FLOAT_EQ(level->travelDistance, 0.0f);
            EXPECT_FLOAT_EQ(level->totalPartTravelDistance, 10.0f);
            EXPECT_FLOAT_EQ(host.speed, 12.0f);
            ExpectNear(character->transform.Position(), {100, 100, 100}); // not moved on a change
        }
        else
        {
            EXPECT_EQ(level->iPath, 0);
            EXPECT_FLOAT_EQ(level->travelDistance, 6.0f + 0.5f * c.speed);
            ExpectNear(character->transform.Position(), first->GetPointAtTime(level->TravelTime()));
        }
        world.DestroyImmediate(level->Object());
    }
}

TEST_F(LevelTest, FirstFramePlacesTheCharacterPastTheStartPosition)
{
    Level* level = MakeLevel();
    GroupPath* road = AddRoad(level->Object(), "Road", {{0, 0, 0}, {0, 0, 20}, {15, 0, 40}});
    ASSERT_TRUE(level->Init());
    world.CreateObject("Driver")->AddComponent<LevelDriver>()->level = level;
    world.Frame(1.0f / 60.0f);
    // smoothDeltaTime is read back after the frame because the smoothed step need not equal the
    // 1/60 passed in. At 1/60 the distance would be 6 + 10/60, about 6.17.
    const float t = (6.0f + world.time.smoothDeltaTime * 10.0f) / road->Length();
    ExpectNear(character->transform.Position(), road->GetPointAtTime(t));
    ExpectSameRotation(character->transform.Rotation(), road->GetDirectionAtTime(t));
}

TEST_F(LevelTest, LeavingTheLastSectionEntersItAgainAndWinsOnce)
{
    std::vector<std::string> log;
    Level* level = MakeLevel();
    AddProbe(level->Object(), "A", 8.0f, &log);
    AddProbe(level->Object(), "B", 8.0f, &log);
    ASSERT_TRUE(level->Init());
    world.time.smoothDeltaTime = 0.1f;
    for (int i = 0; i < 200; ++i)
        level->DoFrame();
    EXPECT_EQ(host.wins, 1);
    EXPECT_EQ(level->iPath, 2);
    // The run starts inside A, so A logs no enter. B is left at the end of the run and then
    // entered again, without another init; later frames add nothing, which keeps wins at 1.
    const std::vector<std::string> expected = {"A:init", "B:init", "A:exit", "B:enter", "B:exit", "B:enter"};
    EXPECT_EQ(log, expected);
}

// One past the last section is the finished run, which stays on the last; further out is a fault
// of the code that moves the index, and a checked build stops there.
TEST_F(LevelTest, TheSectionIndexStaysInsideTheLevel)
{
    Level* level = MakeLevel();
    AddProbe(level->Object(), "A", 4.0f);
    ProbeSection* last = AddProbe(level->Object(), "B", 4.0f);
    ASSERT_TRUE(level->Init());
    level->iPath = 2;
    EXPECT_EQ(level->CurrentPart(), last);
#if defined(SQ_CHECKED)
    for (int outside : {3, -1})
    {
        level->iPath = outside;
        EXPECT_DEATH(level->CurrentPart(), "section index is outside the level") << outside;
    }
#endif
}

TEST_F(LevelTest, ThrowBackStaysInTheCurrentSection)
{
    Level* level = MakeLevel();
    ProbeSection* first = AddProbe(level->Object(), "First", 20.0f);
    AddProbe(level->Object(), "Second", 20.0f);
    ASSERT_TRUE(level->Init());
    level->ThrowBack(2.0f);
    EXPECT_FLOAT_EQ(level->travelDistance, 4.0f);
    ExpectNear(character->transform.Position(), first->GetPointAtTime(4.0f / 20.0f));
    level->ThrowBack(100.0f);
    EXPECT_EQ(level->iPath, 0);
    // The distance goes from 4 to -96 without being clamped at 0, so code that turns it into a
    // time has to accept a negative value.
    EXPECT_FLOAT_EQ(level->travelDistance, -96.0f);
}

TEST_F(LevelTest, ScenerySwitchesWithTheCurrentSection)
{
    Level* level = MakeLevel();
    std::vector<SceneObject*> scenery;
    for (int i = 0; i < 4; ++i)
    {
        std::string name = "S";
        name += std::to_string(i);
        ProbeSection* s = AddProbe(level->Object(), name, 5.0f);
        SceneObject* piece = AddChild(s->Object(), "Piece");
        piece->AddComponent<EnvironmentPart>();
        scenery.push_back(piece);
    }
    ASSERT_TRUE(level->Init());
    auto active = [&]
    {
        std::vector<bool> out;
        for (SceneObject* p : scenery)
            out.push_back(p->ActiveSelf());
        return out;
    };
    // The current section and the next one show their scenery; this window of two moves on with
    // each section change, hiding the scenery of the section just left.
    EXPECT_EQ(active(), (std::vector<bool>{true, true, false, false}));
    world.time.smoothDeltaTime = 1.0f;
    level->DoFrame(); // 6 + 10 > 5: into S1
    EXPECT_EQ(active(), (std::vector<bool>{false, true, true, false}));
    level->DoFrame(); // 10 > 5: into S2
    EXPECT_EQ(active(), (std::vector<bool>{false, false, true, true}));
}

TEST_F(LevelTest, ApproachingTheFinishMovesTheFogNearOnce)
{
    Level* level = MakeLevel();
    AddProbe(level->Object(), "A", 1.0f);
    AddProbe(level->Object(), "B", 60.0f); // n - 2: entering it starts the fog change
    AddProbe(level->Object(), "C", 60.0f);
    ASSERT_TRUE(level->Init());
    world.CreateObject("Driver")->AddComponent<LevelDriver>()->level = level;
    RenderSettings& fog = RenderSettings::Current();
    fog.fogStartDistance = 10.0f;
    fog.fogEndDistance = 20.0f;

    world.Frame(1.0f / 60.0f); // 6 units past a 1-unit section: into B
    ASSERT_EQ(level->iPath, 1);
    // The change is spread over frames, so after about a second the distance must have left 10 and
    // still be below 80; the 200 frames after that bring both values to the near constants.
    for (int i = 0; i < 60; ++i)
        world.Frame(1.0f / 60.0f);
    EXPECT_GT(fog.fogStartDistance, 10.0f);
    EXPECT_LT(fog.fogStartDistance, 80.0f);
    for (int i = 0; i < 200; ++i)
        world.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(fog.fogStartDistance, GameConstanst::FogStartDistanceNear);
    EXPECT_FLOAT_EQ(fog.fogEndDistance, GameConstanst::FogEndDistanceNear);

    // Entering the last section starts nothing new.
    while (level->iPath < 2)
        world.Frame(1.0f / 60.0f);
    // Set back by hand after the last section is entered: a second change, or the first one still
    // writing, would overwrite these values within the 300 frames.
    fog.fogStartDistance = 10.0f;
    fog.fogEndDistance = 20.0f;
    for (int i = 0; i < 300; ++i)
        world.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(fog.fogStartDistance, 10.0f);
    EXPECT_FLOAT_EQ(fog.fogEndDistance, 20.0f);
}

TEST_F(LevelTest, ProgressLengthLeavesOutOnlyThePlainFinish)
{
    Level* level = MakeLevel();
    AddProbe(level->Object(), "Road", 30.0f);
    AddProbe<ProbeFinishLine>(level->Object(), "Finish", 12.0f);
    ASSERT_TRUE(level->Init());
    // The finish adds nothing: 30, not 30 + 12 = 42.
    EXPECT_FLOAT_EQ(level->Length(), 30.0f);
}

TEST_F(LevelTest, AppendsTheFinishResourceAsTheLastSection)
{
    Write("FinishLine", R"({"name":"Bonus","components":[{"type":"BonusFinishProbe","length":7}]})");
    Level* level = MakeLevel();
    ProbeSection* road = AddProbe(level->Object(), "Road", 30.0f);
    // Has no section component, so it is absent from levelParts, yet it is a child; the finish has
    // to come after it to be the last sibling.
    AddChild(level->Object(), "Decor");
    ASSERT_TRUE(level->Init());
    ASSERT_EQ(level->levelParts.size(), 2u);
    LevelPart* finish = level->levelParts[1].Get();
    EXPECT_STREQ(finish->TypeName(), "BonusFinishProbe");
    EXPECT_EQ(finish->transform().GetSiblingIndex(), level->transform().ChildCount() - 1);
    EXPECT_EQ(road->Next.Get(), finish);
    ExpectNear(finish->transform().Position(), road->EndPoint());
    EXPECT_FLOAT_EQ(level->Length(), 37.0f); // any kind but the plain finish is counted
}

TEST_F(LevelTest, RefusesLevelsWhoseSectionsCannotBeBuilt)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<Vector3>> roads;
        std::vector<std::string> mustMention;
    };
    // The rows cover separate reasons for refusal. In the last one the coordinates of 4000 pass
    // the point check, but the path goes 4000 out and 8000 back, 12000 in all, and is refused for
    // its length. The messages about a road name it, and a bad coordinate is reported with the
    // index of its point.
    const Case cases[] = {
        {"no sections", {}, {"level \"Broken\"", "no track sections"}},
        {"one point",
         {{{0, 0, 0}, {0, 0, 10}}, {{0, 0, 0}}},
         {"level \"Broken\"", "\"Sections/Road1\"", "1 control point"}},
        {"no points", {{}}, {"\"Road0\"", "0 control points"}},
        {"same point", {{{1, 0, 1}, {1, 0, 1}}}, {"\"Road0\"", "no two distinct"}},
        {"far away", {{{0, 0, 0}, {0, 0, 1e6f}}}, {"\"Road0\"", "points[1]"}},
        {"too long", {{{0, 0, 0}, {0, 0, 4000}, {0, 0, -4000}}}, {"\"Road0\"", "units long"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TraceCapture capture;
        Level* level = MakeLevel("Broken");
        // Roads after the first hang below this extra object, so the message must give the path
        // Sections/Road1, not just the road's name.
        SceneObject* holder = AddChild(level->Object(), "Sections");
        for (size_t i = 0; i < c.roads.size(); ++i)
            AddRoad(i == 0 ? level->Object() : holder, "Road" + std::to_string(i), c.roads[i]);

        std::string error;
        EXPECT_FALSE(level->Validate(error));
        EXPECT_FALSE(level->Init());
        EXPECT_FALSE(level->Ready());
        const auto errors = ErrorLines(capture);
        // Validate and Init have both run by now, so one entry means that Validate hands back its
        // text without logging and Init logs that same text once.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], error);
        for (const auto& word : c.mustMention)
            EXPECT_NE(error.find(word), std::string::npos) << error;

        // A refused level never moves and never calls the run.
        world.time.smoothDeltaTime = 1.0f;
        for (int i = 0; i < 10; ++i)
            level->DoFrame();
        EXPECT_EQ(host.wins, 0);
        EXPECT_FLOAT_EQ(level->GlobalTravelDistance(), GameConstanst::StartPosition);
        world.DestroyImmediate(level->Object());
    }
}

TEST_F(LevelTest, WithoutAHostTheLevelDoesNotMove)
{
    Level* level = MakeLevel();
    AddProbe(level->Object(), "Road", 30.0f);
    ASSERT_TRUE(level->Init());
    // Taken away after Init, so the missing host is first met in DoFrame, which has to leave the
    // distance at the start position.
    ILevelHost::ClearCurrent(&host);
    world.time.smoothDeltaTime = 1.0f;
    level->DoFrame();
    EXPECT_FLOAT_EQ(level->travelDistance, GameConstanst::StartPosition);
    ILevelHost::SetCurrent(&host);
}

TEST_F(LevelTest, SectionChangesAreTraced)
{
    Level* level = MakeLevel();
    // A run starts at 6, already past this 1-unit section, so a single frame is enough to leave
    // it.
    AddProbe(level->Object(), "A", 1.0f);
    AddRoad(level->Object(), "B", {{0, 0, 0}, {0, 0, 10}});
    ASSERT_TRUE(level->Init());
    // Capturing starts after Init, so the one event is the change itself, and its index and type
    // are those of the section entered.
    TraceCapture capture;
    world.time.smoothDeltaTime = 0.1f;
    level->DoFrame();
    const auto events = capture.OfKind("section");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["index"], 1);
    EXPECT_EQ(events[0]["type"], "GroupPath");
}
