/*
 * Builds a small game world for tests and fakes what a level talks to. LevelWorld owns the scratch
 * folder, the sq::World and the RecordingHost, and its constructor makes the world current, opens
 * a scene, points resources at the folder and hands the host a character. A test then writes JSON
 * with Write, makes a Level and hangs roads or probe sections under it. What the level does comes
 * back through two records: the host's speeds and win count, and the string log the probes share.
 */
#pragma once
// Shared pieces of the level and element suites: a world with a scratch assets folder, a host that
// records what the level asks of the run, a straight probe section that logs its calls, and
// builders for road sections.

#include "core/GameConst.h"
#include "level/ILevelHost.h"
#include "level/Level.h"
#include "level/LevelPart.h"
#include "level/RoadCreator/GroupPath.h"
#include "platform/render/Renderers.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace levelkit
{
// The tolerance holds per axis, not for the distance: points 0.0009 apart on all three axes pass,
// though they lie about 0.0016 apart.
inline void ExpectNear(const sq::Vector3& actual, const sq::Vector3& expected, float eps = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Same orientation: forward and up agree.
inline void ExpectSameRotation(const sq::Quaternion& actual, const sq::Quaternion& expected,
                               float eps = 1e-3f)
{
    // Comparing rotated axes instead of the four quaternion components lets q and -q pass as
    // equal, since both turn a vector the same way. Two axes are needed: forward alone would miss
    // a roll.
    ExpectNear(sq::Rotate(actual, sq::VEC3_FORWARD), sq::Rotate(expected, sq::VEC3_FORWARD), eps);
    ExpectNear(sq::Rotate(actual, sq::VEC3_UP), sq::Rotate(expected, sq::VEC3_UP), eps);
}

struct RecordingHost : ILevelHost
{
    float speed = 10.0f;
    int wins = 0;
    // Holds the values passed to SetSpeed in call order, repeats included. Writing the speed field
    // directly leaves no entry here.
    std::vector<float> speedsSet;
    sq::Transform* character = nullptr;

    // The current host is held by address, which is why copying is deleted below: a copy would not
    // be registered, yet its destructor would still ask to clear itself.
    RecordingHost() { ILevelHost::SetCurrent(this); }
    ~RecordingHost() override { ILevelHost::ClearCurrent(this); }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    float Speed() const override { return speed; }
    void SetSpeed(float s) override
    {
        speed = s;
        speedsSet.push_back(s);
    }
    // A count rather than a flag, so a level that reports its win twice shows up as 2.
    void Win() override { ++wins; }
    sq::Transform* CharacterTransform() override { return character; }
};

// A straight section along its own forward axis that records Enter/Exit/Init in a shared log.
template <class Derived> class ProbeSectionT : public sq::ComponentT<Derived, LevelPart>
{
public:
    float length = 10.0f;
    // Not owned. The vector must outlive the probe, or stay null to switch logging off.
    std::vector<std::string>* log = nullptr;

    void Init() override { Note("init"); }
    sq::Vector3 GetPointAtTime(float t) override
    {
        // t is not clamped: with length 10, t = 0.5 gives local z 5 and t = 1.5 gives 15. EndPoint
        // matches t = 1.
        return this->transform().TransformPoint({0, 0, length * t});
    }
    sq::Quaternion GetDirectionAtTime(float) override { return this->transform().Rotation(); }
    float Length() const override { return length; }
    sq::Vector3 EndPoint() const override { return this->transform().TransformPoint({0, 0, length}); }
    sq::Vector3 OutDirection() const override { return this->transform().Forward(); }
    bool IsAirLine() const override { return false; }
    void Enter() override { Note("enter"); }
    void Exit() override { Note("exit"); }

private:
    void Note(const char* what)
    {
        // Entries read "name:what", for instance "A:enter", so one log shared by several probes
        // shows the order of calls across them.
        if (log) log->push_back(this->Object()->name + ":" + what);
    }
};
class ProbeSection : public ProbeSectionT<ProbeSection>
{
public:
    static constexpr const char* TYPE = "ProbeSection";
};
// Stands for the plain finish, which the progress length leaves out.
class ProbeFinishLine : public ProbeSectionT<ProbeFinishLine>
{
public:
    static constexpr const char* TYPE = "ProbeFinishLine";
    bool CountsTowardProgress() const override { return false; }
};

struct LevelWorld : ::testing::Test
{
    // Declaration order matters. The folder comes first because dir is read from it, and members
    // die in reverse: the host unregisters, then the world goes, and the folder outlives both.
    ScratchDir scratch;
    std::filesystem::path dir = scratch.Path();
    sq::World world;
    RecordingHost host;
    sq::SceneObject* character = nullptr;

    LevelWorld()
    {
        world.MakeCurrent();
        world.CreateScene("Gameplay");
        world.resources().SetRoot(dir);
        character = world.CreateObject("Character");
        host.character = &character->transform;
    }

    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((dir / path).parent_path());
        // The extension is appended, so Write("Levels/1", text) fills Levels/1.json. The temporary
        // stream closes at the end of the statement, so the file is complete on return.
        std::ofstream(dir / (path + ".json")) << text;
    }

    Level* MakeLevel(const std::string& name = "TestLevel")
    {
        return world.CreateObject(name)->AddComponent<Level>();
    }
    RoadCreator::GroupPath* AddRoad(sq::SceneObject* parent, const std::string& name,
                                    std::vector<sq::Vector3> points)
    {
        sq::SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&parent->transform, false);
        o->AddComponent<sq::MeshFilter>();
        auto* road = o->AddComponent<RoadCreator::GroupPath>();
        // Set once AddComponent has returned, so these points are not there for code that runs
        // while the component is being added.
        road->points = std::move(points);
        return road;
    }
    template <class T = ProbeSection>
    T* AddProbe(sq::SceneObject* parent, const std::string& name, float length,
                std::vector<std::string>* log = nullptr)
    {
        sq::SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&parent->transform, false);
        auto* probe = o->AddComponent<T>();
        probe->length = length;
        // Until this line log is null, so a note made during AddComponent is dropped.
        probe->log = log;
        return probe;
    }
    sq::SceneObject* AddChild(sq::SceneObject* parent, const std::string& name)
    {
        sq::SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&parent->transform, false);
        return o;
    }
};
} // namespace levelkit
