/*
 * Checks how a theme choice shows and hides the variants of a piece, and how fog, camera and light
 * settings reach the world. Apart from the check of default values, the tests build objects in the
 * fixture's world, make a call or wake an object, then read the result back from those objects or
 * from the shared RenderSettings::Current(). Variant checks compare the full list of active flags,
 * so a variant wrongly left on fails just as one that was not switched on.
 */
#include "level/EnvironmentPart.h"
#include "level/EnvironmentSettings.h"
#include "level/FogTransition.h"
#include "platform/core/Random.h"
#include "tests/level/LevelTestKit.h"

#include <set>

using namespace sq;
using namespace levelkit;

namespace
{
struct EnvironmentTest : LevelWorld
{
    // A piece with `count` variants, all starting with the given activity.
    EnvironmentPart* MakePiece(SceneObject* parent, int count, bool active)
    {
        SceneObject* o = AddChild(parent, "Piece");
        auto* piece = o->AddComponent<EnvironmentPart>();
        // Themes are filled in creation order, so a theme's number is also the number of the
        // variant it picks.
        for (int i = 0; i < count; ++i)
        {
            SceneObject* v = AddChild(o, "Variant" + std::to_string(i));
            v->SetActive(active);
            piece->themes.emplace_back(v);
        }
        return piece;
    }
    // Reads each variant's own flag, not its state in the hierarchy. That lets the refresh test
    // see the choice made inside a piece whose object is itself inactive.
    static std::vector<bool> Shown(const EnvironmentPart& piece)
    {
        std::vector<bool> out;
        for (const auto& v : piece.themes)
            out.push_back(v->ActiveSelf());
        return out;
    }
};
} // namespace

TEST_F(EnvironmentTest, ActiveThemeShowsExactlyTheChosenVariant)
{
    struct Case
    {
        int variants;
        bool startActive;
        EnvironmentTheme theme;
        std::vector<bool> shown;
    };
    // The expected flags follow the theme's number: BlueCity is 0, Abstract 2, ConeAbstract 3 and
    // Water 4. With three variants, numbers 3 and 4 match nothing and every variant ends hidden.
    // Cases that start active show that the other variants are switched off, not merely left
    // alone.
    const Case cases[] = {
        {5, false, EnvironmentTheme::BlueCity, {true, false, false, false, false}},
        {5, true, EnvironmentTheme::Water, {false, false, false, false, true}},
        {5, false, EnvironmentTheme::ConeAbstract, {false, false, false, true, false}},
        {3, true, EnvironmentTheme::ConeAbstract, {false, false, false}},
        {3, true, EnvironmentTheme::Water, {false, false, false}},
        {3, false, EnvironmentTheme::Abstract, {false, false, true}},
    };
    SceneObject* root = world.CreateObject("Root");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.theme));
        EnvironmentPart* piece = MakePiece(root, c.variants, c.startActive);
        piece->ActiveTheme(c.theme);
        EXPECT_EQ(Shown(*piece), c.shown);
    }
}

TEST_F(EnvironmentTest, RefreshAppliesTheLevelThemeToHiddenPiecesToo)
{
    Level* level = MakeLevel();
    level->theme = EnvironmentTheme::Water; // authored Water stays Water
    ProbeSection* section = AddProbe(level->Object(), "Road", 10.0f);
    EnvironmentPart* shown = MakePiece(section->Object(), 5, false);
    EnvironmentPart* hidden = MakePiece(section->Object(), 5, false);
    // The piece is switched off before the refresh, so it is collected and themed only if the
    // search also covers inactive objects.
    hidden->Object()->SetActive(false);

    level->RefreshEnvironment();
    EXPECT_EQ(level->environmentParts.size(), 2u);
    EXPECT_EQ(level->theme, EnvironmentTheme::Water);
    EXPECT_EQ(Shown(*shown), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(Shown(*hidden), (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(EnvironmentTest, RandomThemeNeverDrawsWater)
{
    Random::InitState(1234);
    Level* level = MakeLevel();
    std::set<int> drawn;
    for (int i = 0; i < 400; ++i)
    {
        level->RandomTheme();
        drawn.insert(static_cast<int>(level->theme));
    }
    // Comparing whole sets checks two things at once: Water, number 4, is absent, and each of the
    // other four themes came up at least once in the 400 draws.
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3}));
}

TEST_F(EnvironmentTest, FreshSettingsAreLinearFogFrom50To200)
{
    const EnvironmentSettings fresh;
    EXPECT_EQ(fresh.fogMode, FogMode::Linear);
    EXPECT_FLOAT_EQ(fresh.fogStart, 50.0f);
    EXPECT_FLOAT_EQ(fresh.fogEnd, 200.0f);
    EXPECT_FLOAT_EQ(fresh.fogDensity, 0.004f);
    EXPECT_FALSE(fresh.fog);
}

TEST_F(EnvironmentTest, WakingAppliesTheFogAndOnlyWithAReferenceTheCamera)
{
    SceneObject* camObject = world.CreateObject("MainCamera");
    camObject->transform.SetPosition({1, 2, 3});
    auto* cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = 60.0f;

    // Asked to override the camera but nothing to copy from: the fog still applies.
    SceneObject* lookObject = world.CreateObject("Look");
    // The object stays inactive while its fields are set, so the activation below is what applies
    // them. On an active object the component could wake before these values are in place.
    lookObject->SetActive(false);
    auto* look = lookObject->AddComponent<EnvironmentSettings>();
    look->fog = true;
    look->fogColor = Color(0.2f, 0.3f, 0.4f, 1.0f);
    look->fogMode = FogMode::ExponentialSquared;
    look->fogStart = 12.0f;
    look->fogEnd = 34.0f;
    look->fogDensity = 0.05f;
    look->overrideCanmeraSettings = true;
    lookObject->SetActive(true);

    const RenderSettings& rs = RenderSettings::Current();
    EXPECT_TRUE(rs.fog);
    EXPECT_EQ(rs.fogMode, FogMode::ExponentialSquared);
    EXPECT_FLOAT_EQ(rs.fogStartDistance, 12.0f);
    EXPECT_FLOAT_EQ(rs.fogEndDistance, 34.0f);
    EXPECT_FLOAT_EQ(rs.fogDensity, 0.05f);
    EXPECT_FLOAT_EQ(rs.fogColor.b, 0.4f);
    // There is no child camera yet, so the override has no source and the main camera must keep
    // its pose and its field of view of 60.
    ExpectNear(camObject->transform.Position(), {1, 2, 3});
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);

    // With an inactive reference camera below it, the main camera takes its pose and projection.
    SceneObject* refObject = AddChild(lookObject, "Reference");
    refObject->SetActive(false);
    refObject->transform.SetPosition({0, 9, -12});
    refObject->transform.SetLocalRotation(Euler({20, 0, 0}));
    auto* reference = refObject->AddComponent<Camera>();
    reference->fieldOfView = 45.0f;
    reference->nearClipPlane = 0.5f;
    reference->farClipPlane = 300.0f;
    reference->clearFlags = CameraClear::Skybox;
    reference->backgroundColor = Color(1, 0, 0, 1);
    // Called without a camera, it has to find the main camera itself. It also has to fill
    // cameraConfig with the child camera, which the test never assigns, even though that child is
    // inactive.
    look->ApplyCameraSettings();
    EXPECT_EQ(look->cameraConfig.Get(), reference);
    ExpectNear(camObject->transform.Position(), {0, 9, -12});
    ExpectSameRotation(camObject->transform.LocalRotation(), Euler({20, 0, 0}));
    EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 300.0f);
    EXPECT_EQ(cam->clearFlags, CameraClear::Skybox);
    EXPECT_FLOAT_EQ(cam->backgroundColor.g, 0.0f);

    // Switched off, nothing changes.
    cam->fieldOfView = 70.0f;
    look->overrideCanmeraSettings = false;
    // The 70 set just before differs from the reference's 45, so a copy made despite the cleared
    // flag would show here.
    look->ApplyCameraSettings(cam);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 70.0f);
}

TEST_F(EnvironmentTest, LightSettingsCopyFromTheReferenceLight)
{
    SceneObject* lookObject = world.CreateObject("Look");
    auto* look = lookObject->AddComponent<EnvironmentSettings>();
    SceneObject* refObject = AddChild(lookObject, "Sun");
    refObject->SetActive(false);
    refObject->transform.SetLocalRotation(Euler({50, -30, 0}));
    auto* reference = refObject->AddComponent<Light>();
    reference->color = Color(1.0f, 0.9f, 0.8f, 1.0f);
    reference->intensity = 1.4f;
    auto* light = world.CreateObject("SceneLight")->AddComponent<Light>();

    look->ApplyLightSettings(light); // not asked to
    EXPECT_FLOAT_EQ(light->intensity, 1.0f);
    look->overrideLightSettings = true;
    // A null light must be accepted quietly even with the override on; the next call then does the
    // real copy.
    look->ApplyLightSettings(nullptr); // no light given
    look->ApplyLightSettings(light);
    EXPECT_FLOAT_EQ(light->intensity, 1.4f);
    EXPECT_FLOAT_EQ(light->color.b, 0.8f);
    ExpectSameRotation(light->transform().LocalRotation(), Euler({50, -30, 0}));
}

TEST_F(EnvironmentTest, FogTransitionEasesFromTheCurrentDistancesOntoTheTargets)
{
    SceneObject* owner = world.CreateObject("Owner");
    auto* anchor = owner->AddComponent<EnvironmentPart>();
    RenderSettings& rs = RenderSettings::Current();
    rs.fogStartDistance = 0.0f;
    rs.fogEndDistance = 100.0f;
    // Both distances move in one transition: the start from 0 to 50 and the end from 100 down to
    // 0. After a quarter second x is 0.25, and the eased value is 1 - 0.75 * 0.75 = 0.4375, giving
    // 21.875 and 56.25.
    FogTransition::Start(*anchor, 1.0f, 50.0f, 0.0f);
    world.Frame(0.5f / 2.0f); // a quarter second
    // One step from (0, 100) at x = 0.25: v = 0.4375.
    EXPECT_NEAR(rs.fogStartDistance, 50.0f * 0.4375f, 1e-3f);
    EXPECT_NEAR(rs.fogEndDistance, 100.0f * (1.0f - 0.4375f), 1e-3f);
    // Six more quarter seconds bring the total to 1.75, well past the end at 1, so the values must
    // rest exactly on the targets and not overshoot.
    for (int i = 0; i < 6; ++i)
        world.Frame(0.25f);
    EXPECT_FLOAT_EQ(rs.fogStartDistance, 50.0f);
    EXPECT_FLOAT_EQ(rs.fogEndDistance, 0.0f);
    // Finished: later writes stay.
    rs.fogStartDistance = 7.0f;
    // If the transition were still running, this frame would overwrite the 7 with a value of its
    // own.
    world.Frame(0.25f);
    EXPECT_FLOAT_EQ(rs.fogStartDistance, 7.0f);
}
