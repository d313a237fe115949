// The OpenGL renderer, drawn offscreen (SDL's offscreen driver) and read back.

#include "platform/render/gl/GlRenderer.h"

#include "platform/app/Application.h"
#include "platform/input/InputState.h"
#include "platform/render/DropShadow.h"
#include "platform/render/Renderers.h"
#include "platform/render/Shapes.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/GlView.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIModel.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIText.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

using namespace sq;

namespace
{
// Width and height of the drawn picture in pixels. The pixel positions and expected counts written
// out in the tests below are worked out for 160 by 120, so changing either number means working
// them out again.
constexpr int W = 160;
constexpr int H = 120;

struct Rgb
{
    int r, g, b;
};

// ctest-labels: gl
class Render : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window opens, because SDL chooses its video driver when video is
        // initialised. The final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on an
        // open window and an initialised view.
        ASSERT_TRUE(window.Open("test", W, H, false)) << window.Error();
        std::string error;
        ASSERT_TRUE(view.Init(error)) << error;
        view.SetSamples(0);
        world.MakeCurrent();
        world.CreateScene("Test");
        Application::SetScreenSize(W, H);
        input.SetScreenSize(W, H);
        UISystem::Of(world).SetInput(&input);
        // The render settings are shared by the process, so they are put back to defaults both
        // here and in TearDown. A test that turns fog on would otherwise tint the pictures of
        // later tests.
        RenderSettings::Current() = RenderSettings{};
        RenderSettings::Current().fog = false;
        RenderSettings::Current().ambientLight = {1.0f, 1.0f, 1.0f, 1.0f};

        SceneObject* cam = world.CreateObject("Camera");
        camera = cam->AddComponent<Camera>();
        camera->backgroundColor = {0.0f, 0.0f, 0.0f, 0.5f}; // flat clear, no sky gradient
        camera->farClipPlane = 500.0f;
    }
    void TearDown() override { RenderSettings::Current() = RenderSettings{}; }

    // Places a built-in shape in the world with a material of its own. The material is unlit, so
    // the colour read back can be compared directly with the colour given here. The name is stored
    // as it is, which lets a test pass one that does not exist.
    SceneObject* Shape(const std::string& shape, Vector3 at, Color color, Vector3 scale = Vector3(1.0f))
    {
        SceneObject* o = world.CreateObject(shape);
        o->transform.SetPosition(at);
        o->transform.SetLocalScale(scale);
        o->AddComponent<MeshFilter>()->shape = shape;
        auto* r = o->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>();
        m->color = color;
        m->unlit = true;
        r->materials.push_back(m);
        return o;
    }
    // Draws one frame and replaces the pixels that At reads. The ASSERT leaves only this helper,
    // not the calling test: after a failed draw the test goes on with the previous pixels, and is
    // still reported as failed.
    void Draw()
    {
        ASSERT_TRUE(view.Draw(world, W, H));
        pixels = view.Read();
    }
    // Row 0 is the top of the picture, with four bytes to a pixel and the fourth left out. At(80,
    // 60) starts at byte (60 * 160 + 80) * 4 = 38720. The position is not range checked, and Draw
    // must have filled the pixels first.
    Rgb At(int x, int y) const
    {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * W + x) * 4;
        return {p[0], p[1], p[2]};
    }
    int DrawCalls() const { return view.Renderer().Stats().drawCalls; }

    // Members are destroyed in reverse order, so the world goes first, then the view, and the
    // window last. Keep the window declared above the view that draws with it.
    Window window;
    GlView view;
    World world;
    InputState input;
    // Points into the world, which holds the component. SetUp fills it in, and the tests move or
    // disable it.
    Camera* camera = nullptr;
    std::vector<uint8_t> pixels;
};

// Compares channel by channel, so a tolerance of 2 allows each of red, green and blue to be off by
// 2 on its own.
void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}
} // namespace

TEST_F(Render, ABoxInFrontOfTheCameraFillsTheMiddleOnly)
{
    // The front face is at 5 - 0.5 = 4.5 units, where one unit is about 23 pixels. The box
    // therefore reaches about 12 pixels each way from the middle, far from the corner checked
    // below.
    Shape("cube", {0, 0, 5}, {1, 0, 0, 1});
    Draw();
    ExpectNear(At(W / 2, H / 2), {255, 0, 0}, 2, "the box");
    ExpectNear(At(2, 2), {0, 0, 0}, 2, "the cleared background");
    // Up in the world is up in the picture: a box above the middle lands in the upper rows.
    Shape("cube", {0, 1.5f, 5}, {0, 1, 0, 1}, Vector3(0.5f));
    Draw();
    // The small box spans heights 1.25 to 1.75 with its front face at 4.75 units, about 27 to 38
    // pixels above the middle. A row 30 above the middle falls inside it, and would be black if
    // the picture were upside down.
    ExpectNear(At(W / 2, H / 2 - 30), {0, 255, 0}, 2, "the raised box");
}

TEST_F(Render, ManyObjectsOfOneShapeDrawInOneCall)
{
    // Shape gives each sphere a separate material object, so a single draw call is possible only
    // if equal materials are matched by their contents and not by their address.
    for (int i = 0; i < 100; ++i)
        Shape("sphere", {(i % 10) - 4.5f, (i / 10) - 4.5f, 20}, {0, 0, 1, 1}, Vector3(0.5f));
    Draw();
    EXPECT_EQ(DrawCalls(), 1);
    EXPECT_EQ(view.Renderer().Stats().meshObjects, 100);
    // Each is a few pixels across: the coarse sphere.
    EXPECT_EQ(view.Renderer().Stats().triangles,
              100 * static_cast<int64_t>(CoarseShape(BuiltinShape("sphere"))->GetTriangles(0).size() / 3));
    // Out of sight is not drawn.
    camera->Object()->transform.SetRotation(Euler(0, 180, 0));
    Draw();
    // The counts describe the last frame alone. The 100 objects of the first frame do not carry
    // over once the camera has turned away.
    EXPECT_EQ(view.Renderer().Stats().meshObjects, 0);
}

TEST_F(Render, ACoarseSphereFarAwayCoversTheDiscOfTheRoundOne)
{
    // At 40 units, 104 pixels per unit: a sphere of radius 1.2 is a disc of about 3.1 pixels, drawn
    // with the coarse mesh (bounding radius 5.4 pixels). Its outline may stray by a fraction of a
    // pixel, never by whole rows or columns.
    struct Case
    {
        float scale, distance;
    };
    // The radii on screen come to about 3.1 pixels for the first case and 6.9 for the second.
    const Case cases[] = {{2.4f, 40.0f}, {8.0f, 60.0f}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.distance);
        SceneObject* ball = Shape("sphere", {0, 0, k.distance}, {1, 1, 1, 1}, Vector3(k.scale));
        Draw();
        // Pixels per unit at distance 1: half the picture's height over the tangent of half the
        // vertical field of view. That gives 60 / 0.577, about 104. The 30 degrees rely on the
        // camera keeping a 60 degree view, which the fixture does not set itself.
        const float pixelsPerUnit = 0.5f * H / std::tan(30.0f * DEG2RAD);
        const float radius = 0.5f * k.scale * pixelsPerUnit / k.distance;
        // The limits start inside out, so the first covered pixel sets all four. If nothing is
        // drawn the width comes out as -1 - 160 + 1 = -160 and the checks below fail.
        int covered = 0, minX = W, maxX = -1, minY = H, maxY = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(x, y).r > 128)
                {
                    ++covered;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        // The allowance is a band half a pixel wide along the outline, plus 2 pixels. For radius
        // 3.1 that is an area of about 31 with 12 to spare.
        EXPECT_NEAR(covered, 3.14159f * radius * radius, 0.5f * 2.0f * 3.14159f * radius + 2.0f);
        EXPECT_NEAR(maxX - minX + 1, 2.0f * radius, 1.5f);
        EXPECT_NEAR(maxY - minY + 1, 2.0f * radius, 1.5f);
        // Removed at once so that this ball is not in the picture measured for the next case.
        world.DestroyImmediate(ball);
    }
}

TEST_F(Render, ARoadsFarRowsAreJoinedWithoutChangingThePicture)
{
    // A winding, rolling strip 6 units wide with a row every half unit, laid out as a road is.
    auto road = std::make_shared<Mesh>();
    const int rows = 800;
    for (int i = 0; i < rows; ++i)
    {
        const float z = 2.0f + 0.5f * i;
        const Vector3 centre{8.0f * std::sin(z / 30.0f), 2.0f * std::sin(z / 50.0f), z};
        // Row i owns vertices 2i on the left and 2i + 1 on the right. The triangle list below
        // depends on this order.
        road->vertices.push_back(centre + Vector3(-3.0f, 0.0f, 0.0f));
        road->vertices.push_back(centre + Vector3(3.0f, 0.0f, 0.0f));
    }
    road->normals.assign(road->vertices.size(), Vector3(0.0f, 1.0f, 0.0f));
    std::vector<uint32_t> top;
    // Two triangles join each row to the next, hence the stop one row early: 799 strips give 1598
    // triangles. For i = 0 they are 0, 2, 1 and 1, 2, 3, both wound so that the face points up
    // like the normals.
    for (uint32_t i = 0; i + 1 < rows; ++i)
        for (uint32_t k : {0u, 2u, 1u, 1u, 2u, 3u})
            top.push_back(2 * i + k);
    road->SetSubMeshCount(1);
    ASSERT_TRUE(road->SetTriangles(top, 0));
    road->RecalculateBounds();
    SceneObject* o = world.CreateObject("road");
    o->AddComponent<MeshFilter>()->sharedMesh = road;
    auto* r = o->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>();
    m->unlit = true;
    r->materials.push_back(m);
    camera->Object()->transform.SetPosition({0.0f, 5.0f, -4.0f});
    camera->Object()->transform.SetRotation(Euler(12, 0, 0));

    Draw();
    // The reference picture is drawn before the mesh has any row description, so it shows the road
    // with its full triangle list.
    const std::vector<uint8_t> whole = pixels;
    const int64_t wholeTriangles = view.Renderer().Stats().triangles;
    ASSERT_EQ(wholeTriangles, rows * 2 - 2);
    struct Case
    {
        Mesh::Rows rows;
        bool joined;
    };
    // The mesh has 800 * 2 = 1600 vertices, while 801 rows of 2 would need 1602. A description
    // that does not fit the mesh must leave the drawing unchanged.
    const Case cases[] = {
        {{rows, 2, {6}}, true},
        {{rows + 1, 2, {6}}, false}, // more rows than vertices
        {{rows, 2, {9}}, false},     // pairs that name a third row
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.rows.count);
        road->rows = k.rows;
        Draw();
        const int64_t triangles = view.Renderer().Stats().triangles;
        int differ = 0, covered = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            // The road is white on black, so the red byte alone tells whether a pixel is covered.
            // Counting changes of that state ignores small differences in shade.
            covered += whole[i] > 128;
            differ += (whole[i] > 128) != (pixels[i] > 128);
        }
        if (k.joined)
        {
            // A third of 1598 is 532 in whole numbers, so the joined road must draw fewer
            // triangles than that.
            EXPECT_LT(triangles, wholeTriangles / 3) << "the far rows are under a pixel apart";
            // The limit grows with the road's area: 5000 covered pixels would allow 5 + 2 = 7 to
            // differ.
            EXPECT_LE(differ, covered / 1000 + 2) << "edges move by under a pixel";
        }
        else
        {
            EXPECT_EQ(triangles, wholeTriangles);
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST_F(Render, FogBlendsTowardsItsColourByMode)
{
    struct Case
    {
        FogMode mode;
        float start, end, density;
        float fogShare; // expected share of the fog colour at distance 40
    };
    // Linear fog at 40 units between 20 and 60 gives (40 - 20) / (60 - 20) = 0.5, and a start at
    // 50 gives none. The exponential cases use density times distance, 0.8: 1 - exp(-0.8) is about
    // 0.55, and with the square, 1 - exp(-0.64) is about 0.47.
    const Case cases[] = {
        {FogMode::Linear, 20, 60, 0, 0.5f},
        {FogMode::Linear, 50, 60, 0, 0.0f},
        {FogMode::Exponential, 0, 0, 0.02f, 1.0f - std::exp(-0.02f * 40)},
        {FogMode::ExponentialSquared, 0, 0, 0.02f, 1.0f - std::exp(-(0.02f * 40) * (0.02f * 40))},
    };
    // Its front face is 40 units in front of the camera.
    Shape("cube", {0, 0, 45}, {1, 1, 1, 1}, Vector3(10.0f));
    for (const Case& c : cases)
    {
        RenderSettings& rs = RenderSettings::Current();
        rs.fog = true;
        rs.fogColor = {0, 0, 1, 1};
        rs.fogMode = c.mode;
        rs.fogStartDistance = c.start;
        rs.fogEndDistance = c.end;
        rs.fogDensity = c.density;
        Draw();
        // The box is white and the fog blue, so blue stays at 255 while red and green fall with
        // the fog's share. A share of 0.5 leaves 128, and 0.55 leaves 115.
        int white = static_cast<int>(std::lround(255 * (1.0f - c.fogShare)));
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Fog is worked out at the corners, 40.6 units away, and spread over the face.
        ExpectNear(At(W / 2, H / 2), {white, white, 255}, 6, "fogged box");
    }
}

TEST_F(Render, TransparentSurfacesBlendOverWhatIsBehind)
{
    Shape("cube", {0, 0, 10}, {1, 0, 0, 1}, Vector3(4.0f));
    Shape("quad", {0, 0, 5}, {0, 1, 0, 0.5f}, Vector3(2.0f));
    Draw();
    // An opacity of 0.5 takes half of the quad's green and half of the red behind it, 127.5 of
    // each. The quad is nearer, at 5 units against the cube's front face at 8.
    ExpectNear(At(W / 2, H / 2), {128, 128, 0}, 3, "half green over red");
}

TEST_F(Render, AMissingShapeOrMaterialIsMagentaAndNamedOnce)
{
    TraceCapture trace;
    SceneObject* o = Shape("teapot", {0, 0, 5}, {0, 1, 0, 1});
    Draw();
    // The second frame is what tests the word once: a message written on each frame would be
    // counted twice.
    Draw();
    ExpectNear(At(W / 2, H / 2), {255, 0, 255}, 60, "placeholder");
    auto logs = trace.OfKind("log");
    int named = 0;
    for (const auto& e : logs)
        named += e["msg"].get<std::string>().find("teapot") != std::string::npos;
    EXPECT_EQ(named, 1);

    // The same object now gets a valid shape, so the magenta expected next can come only from its
    // material. The capture still holds the earlier messages, which is why the count looks for a
    // different name.
    o->GetComponent<MeshFilter>()->shape = "cube";
    o->GetComponent<MeshRenderer>()->materials[0]->missing = true;
    o->GetComponent<MeshRenderer>()->materials[0]->name = "Materials/Nowhere";
    Draw();
    ExpectNear(At(W / 2, H / 2), {255, 0, 255}, 60, "missing material");
    named = 0;
    for (const auto& e : trace.OfKind("log"))
        named += e["msg"].get<std::string>().find("Nowhere") != std::string::npos;
    EXPECT_EQ(named, 1);
}

TEST_F(Render, ADropShadowDarkensTheGroundAndFadesWithHeight)
{
    camera->Object()->transform.SetPosition({0, 5, 0});
    camera->Object()->transform.SetRotation(Euler(90, 0, 0));
    // The cube's top lies at -0.5 + 0.5 = 0, level with the empty Ground object that the body
    // hangs under. The body therefore starts at ground height, and the camera looks straight down
    // on it.
    Shape("cube", {0, -0.5f, 0}, {1, 1, 1, 1}, Vector3(20, 1, 20));
    SceneObject* ground = world.CreateObject("Ground");
    SceneObject* body = world.CreateObject("Body");
    body->transform.SetParent(&ground->transform, false);
    auto* shadow = body->AddComponent<DropShadow>();
    shadow->radius = 1.0f;
    shadow->opacity = 0.5f;
    Draw();
    Rgb under = At(W / 2, H / 2);
    // Opacity 0.5 over white would leave about 128, so 150 gives some room. The lifted shadow is
    // then compared with this reading instead of a fixed value.
    EXPECT_LT(under.r, 150) << "half dark under the body";
    ExpectNear(At(5, 5), {255, 255, 255}, 2, "far from it the ground is lit");
    body->transform.SetLocalPosition({0, 2.0f, 0});
    Draw();
    EXPECT_GT(At(W / 2, H / 2).r, under.r + 30) << "lifted, the shadow is fainter";
}

TEST_F(Render, PicturesFillTextShowsAndGroupsFade)
{
    // With the camera off, what is not covered by a widget stays black, so the unfilled and faded
    // parts can be checked against black.
    camera->SetEnabled(false);
    SceneObject* canvasObject = world.CreateObject("Canvas");
    auto* canvas = canvasObject->AddComponent<UICanvas>();
    canvas->scaleWithScreenSize = false;
    SceneObject* bar = world.CreateObject("Bar");
    bar->transform.SetParent(&canvasObject->transform, false);
    auto* rect = bar->AddComponent<UIRect>();
    rect->anchorMin = {0, 0};
    // Anchor heights count up from the bottom while At counts rows down from the top. The bar
    // fills the lower half, rows 60 to 119, and is read at row 90.
    rect->anchorMax = {1, 0.5f};
    rect->sizeDelta = {0, 0};
    auto* picture = bar->AddComponent<UIPicture>();
    picture->color = {1, 1, 0, 1};
    picture->SetFillAmount(0.5f);
    SceneObject* label = world.CreateObject("Label");
    label->transform.SetParent(&canvasObject->transform, false);
    auto* labelRect = label->AddComponent<UIRect>();
    labelRect->anchorMin = {0, 0.5f};
    labelRect->anchorMax = {1, 1};
    labelRect->sizeDelta = {0, 0};
    auto* text = label->AddComponent<UIText>();
    text->text = "HI";
    text->fontSize = 50;
    text->color = {0, 1, 1, 1};
    Draw();
    ExpectNear(At(W / 4, H * 3 / 4), {255, 255, 0}, 2, "filled half");
    ExpectNear(At(W * 3 / 4, H * 3 / 4), {0, 0, 0}, 2, "unfilled half");
    int cyan = 0;
    // Only the upper half is searched, where the label's rectangle lies. The colour limits leave
    // out the dim edge pixels of the letters.
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W; ++x)
            cyan += At(x, y).g > 200 && At(x, y).b > 200 && At(x, y).r < 60;
    EXPECT_GT(cyan, 100) << "the label's glyphs are drawn in its colour";

    // The group sits on the canvas object, so the bar below it in the tree must take on its alpha
    // of 0.
    canvasObject->AddComponent<UIGroup>()->alpha = 0.0f;
    Draw();
    ExpectNear(At(W / 4, H * 3 / 4), {0, 0, 0}, 2, "a transparent group hides its widgets");
}

TEST_F(Render, EveryPassLeavesItsMark)
{
    // One scene with something for every pass, each where nothing else draws: a pass that goes
    // missing from the frame fails its row. At 10 units, x 7.7 and y 5.8 reach the picture's edges.
    camera->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f}; // opaque: the sky gradient is drawn
    Shape("cube", {-5, 1.5f, 10}, {1, 0, 0, 1}, Vector3(2.0f));
    Shape("cube", {5, 1.5f, 10}, {1, 1, 1, 1}, Vector3(2.0f));
    Shape("quad", {4, 1.2f, 8}, {0, 1, 0, 0.5f});
    SceneObject* ground = Shape("plane", {0, -3, 12}, {1, 1, 1, 1}, Vector3(2, 1, 1.6f));
    SceneObject* body = world.CreateObject("Body");
    body->transform.SetParent(&ground->transform, false);
    // The world position is set after parenting, so the plane's offset and scale do not shift the
    // body. At 8 units it lands at x = 80 + 52 = 132 and row 60 + 39 = 99, where the shadow is
    // read.
    body->transform.SetPosition({4, -3, 8});
    auto* shadow = body->AddComponent<DropShadow>();
    shadow->radius = 1.5f;
    shadow->opacity = 0.8f;
    SceneObject* burst = world.CreateObject("Burst");
    burst->transform.SetPosition({0, 2, 10});
    auto* emitter = burst->AddComponent<ParticleEmitter>();
    emitter->startColor = {0, 1, 1, 1};
    // Without speed the particles stay at the emitter, which shows at row 60 - 21 = 39. The long
    // lifetime keeps them from expiring.
    emitter->startSpeed = 0.0f;
    emitter->startSize = 1.0f;
    emitter->lifetime = 10.0f;
    emitter->Play();
    SceneObject* label = world.CreateObject("Label");
    label->transform.SetPosition({0, -1, 10});
    auto* text = label->AddComponent<Text3D>();
    text->text = "I";
    text->size = 2.0f;
    text->color = {1, 1, 0, 1};
    SceneObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<UICanvas>()->scaleWithScreenSize = false;
    SceneObject* corner = world.CreateObject("Corner");
    corner->transform.SetParent(&canvasObject->transform, false);
    auto* rect = corner->AddComponent<UIRect>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0, 0};
    rect->sizeDelta = {12, 12};
    corner->AddComponent<UIPicture>()->color = {1, 0.5f, 0, 1};
    Draw();

    struct Case
    {
        const char* pass;
        int x, y;
        Rgb want;
    };
    // Positions follow from about 104 pixels per unit divided by distance. The half green quad at
    // (4, 1.2, 8) lands at x = 80 + 52 = 132 and row 60 - 16 = 44, in front of the white cube, so
    // green over white gives (128, 255, 128).
    const Case cases[] = {
        {"opaque", 28, 44, {255, 0, 0}},
        {"sky, overhead: the background colour", 80, 1, {0, 0, 255}},
        {"sky, at the horizon: towards white", 100, 61, {115, 115, 255}},
        {"particles", 80, 39, {0, 255, 255}},
        {"transparent over opaque", 132, 44, {128, 255, 128}},
        {"ui", 4, 115, {255, 128, 0}},
    };
    for (const Case& c : cases)
        ExpectNear(At(c.x, c.y), c.want, 12, c.pass);
    Rgb lit = At(80, 110), shaded = At(132, 99);
    EXPECT_GT(lit.r, 240) << "the ground away from the shadow";
    EXPECT_LT(shaded.r, lit.r - 80) << "shadow";
    int yellow = 0;
    // The text stands at height -1 and 10 units away, near row 70, so a window of 20 by 20 pixels
    // around that place is searched. Its exact glyph shape does not matter.
    for (int y = 60; y < 80; ++y)
        for (int x = 70; x < 90; ++x)
            yellow += At(x, y).r > 200 && At(x, y).g > 200 && At(x, y).b < 80;
    EXPECT_GT(yellow, 10) << "3D text";
}

TEST_F(Render, ABrokenShaderReportsTheDriversLog)
{
    GlProgram program;
    std::string error;
    // The vertex shader lacks a semicolon and the fragment shader is complete, so the message has
    // to name the vertex stage. The wording after that differs between drivers, so only its
    // presence is checked.
    EXPECT_FALSE(program.Build("test", "#version 330 core\nvoid main() { gl_Position = vec4(1.0) }\n",
                               "#version 330 core\nout vec4 c; void main() { c = vec4(1.0); }\n", error));
    EXPECT_NE(error.find("the test vertex shader does not compile"), std::string::npos) << error;
    EXPECT_GT(error.size(), std::string("the test vertex shader does not compile: ").size())
        << "with the driver's words";
}

TEST(Shapes, EveryShapeFacesOutwardsAndHasItsDocumentedSize)
{
    struct Case
    {
        const char* name;
        Vector3 size;
    };
    const Case cases[] = {{"sphere", {1, 1, 1}},  {"cube", {1, 1, 1}}, {"cylinder", {1, 2, 1}},
                          {"capsule", {1, 2, 1}}, {"cone", {1, 1, 1}}, {"torus", {1, 0.3f, 1}},
                          {"plane", {10, 0, 10}}, {"quad", {1, 1, 0}}};
    std::vector<std::pair<const Case*, const Mesh*>> meshes;
    for (const Case& c : cases)
    {
        meshes.push_back({&c, BuiltinShape(c.name)});
        // Shapes with no coarse form return null and add one entry, the others two. Eight shapes
        // and three coarse forms make 11 meshes, and a coarse mesh must keep the size of its round
        // one.
        if (const Mesh* coarse = CoarseShape(BuiltinShape(c.name))) meshes.push_back({&c, coarse});
    }
    EXPECT_EQ(meshes.size(), std::size(cases) + 3) << "a coarse sphere, capsule and torus";
    for (const auto& [shape, mesh] : meshes)
    {
        const Case& c = *shape;
        SCOPED_TRACE(c.name + std::string(mesh == BuiltinShape(c.name) ? "" : ", coarse"));
        ASSERT_TRUE(mesh);
        EXPECT_NEAR(glm::length(mesh->bounds.Size() - c.size), 0.0f, 1e-3f);
        const auto& tris = mesh->GetTriangles(0);
        ASSERT_FALSE(tris.empty());
        for (size_t i = 0; i < tris.size(); i += 3)
        {
            Vector3 a = mesh->vertices[tris[i]], b = mesh->vertices[tris[i + 1]],
                    d = mesh->vertices[tris[i + 2]];
            Vector3 face = glm::cross(b - a, d - a);
            Vector3 n = mesh->normals[tris[i]] + mesh->normals[tris[i + 1]] + mesh->normals[tris[i + 2]];
            // The cross product gives the side the triangle faces, and the sum of its corner
            // normals gives the side it should face. Zero is accepted, which lets through a
            // triangle with no area.
            ASSERT_GE(glm::dot(face, n), 0.0f) << "triangle " << i / 3 << " faces inwards";
        }
    }
    EXPECT_EQ(BuiltinShape("teapot"), nullptr);
    EXPECT_EQ(BuiltinShape("cube"), BuiltinShape("cube")) << "built once";
}

namespace
{
// A canvas in plain pixels over a cleared black frame, for the UI kit's looks.
struct KitCanvas
{
    // Held by reference, so the world must outlive this helper. There is no destructor: the canvas
    // stays in the world until a test destroys it, and one that draws several canvases has to do
    // so between them.
    World& world;
    SceneObject* canvas;

    explicit KitCanvas(World& w) : world(w)
    {
        canvas = world.CreateObject("Canvas");
        auto* c = canvas->AddComponent<UICanvas>();
        c->scaleWithScreenSize = false;
    }
    // A picture centred at (x, y) from the bottom left, in pixels.
    UIPicture* Panel(const std::string& name, float x, float y, float w, float h, Color color)
    {
        SceneObject* o = world.CreateObject(name);
        o->transform.SetParent(&canvas->transform, false);
        auto* r = o->AddComponent<UIRect>();
        // Both anchors sit in the bottom left corner, so positions are plain pixels counted
        // upwards. A panel at y = 110 is read back at row 120 - 110 = 10.
        r->anchorMin = r->anchorMax = {0, 0};
        r->anchoredPosition = {x, y};
        r->sizeDelta = {w, h};
        auto* p = o->AddComponent<UIPicture>();
        p->color = color;
        return p;
    }
};
} // namespace

TEST_F(Render, RoundedPanelsCutTheirCornersAndCastASoftShadow)
{
    camera->SetEnabled(false);
    KitCanvas kit(world);
    kit.Panel("Backdrop", W / 2.0f, H / 2.0f, W, H, {1, 1, 1, 1});
    // 100 x 80 centred at (80, 60): spans x 30..130, rows 20..100 from the top.
    UIPicture* panel = kit.Panel("Panel", 80, 60, 100, 80, {1, 0, 0, 1});
    panel->cornerRadius = 30;
    panel->outline = 6;
    panel->outlineColor = {0, 0, 1, 1};
    panel->shadow = 6;
    panel->shadowOffset = {0, -14};
    panel->shadowColor = {0, 0, 0, 0.8f};
    Draw();
    ExpectNear(At(80, 60), {255, 0, 0}, 2, "the panel's middle");
    ExpectNear(At(80, 22), {0, 0, 255}, 2, "the outline along the top edge");
    ExpectNear(At(33, 60), {0, 0, 255}, 2, "the outline along the left edge");
    // The corner of the rectangle lies outside the 30-pixel rounding: the backdrop shows.
    ExpectNear(At(32, 22), {255, 255, 255}, 2, "the cut corner");
    // Below the bottom edge the shadow darkens the backdrop, softly, and not far away.
    Rgb shadow = At(80, 108);
    EXPECT_LT(shadow.r, 200) << "under the panel";
    EXPECT_GT(shadow.r, 20) << "a soft shadow, not a black slab";
    ExpectNear(At(80, 118), {255, 255, 255}, 30, "past the shadow");
    ExpectNear(At(5, 60), {255, 255, 255}, 2, "beside the panel");
}

TEST_F(Render, HeldAndGreyedOutButtonsLookDifferentFromIdleOnes)
{
    camera->SetEnabled(false);
    KitCanvas kit(world);
    UIPicture* pic = kit.Panel("Play", 80, 60, 100, 60, {0, 1, 0, 1});
    auto* button = pic->Object()->AddComponent<UIButton>();
    Draw();
    ExpectNear(At(80, 60), {0, 255, 0}, 2, "idle");
    // The button spans x 30 to 130, so this point is just inside its left edge. Losing a couple of
    // pixels on each side uncovers the black behind it, which is what the held check looks for.
    ExpectNear(At(31, 60), {0, 255, 0}, 2, "idle, its left edge");

    input.BeginFrame();
    // SetUp gave this input state to the UI system, so the press reaches the button when the world
    // runs its next frame. The release further down goes the same way, and ends the held look
    // before the greyed one is tested.
    input.OnPointerDown({80, 60});
    world.Frame(1.0f / 60.0f);
    ASSERT_TRUE(button->IsPressed());
    Draw();
    Rgb held = At(80, 60);
    EXPECT_LT(held.g, 240) << "held down it is darker";
    EXPECT_GT(held.g, 180);
    ExpectNear(At(31, 60), {0, 0, 0}, 2, "held down it shrinks about its centre");
    input.BeginFrame();
    input.OnPointerUp({80, 60});
    world.Frame(1.0f / 60.0f);

    button->interactable = false;
    Draw();
    Rgb grey = At(80, 60);
    EXPECT_LT(grey.g, 150) << "greyed out: the colour drains and it turns see-through";
    EXPECT_GT(grey.r, 20) << "greyed out: towards grey, not just darker green";
}

TEST_F(Render, IconsComeFromTheAtlasInTheirOwnColours)
{
    camera->SetEnabled(false);
    KitCanvas kit(world);
    UIPicture* gem = kit.Panel("Gem", 40, 60, 70, 70, {1, 1, 1, 1});
    gem->icon = "gem";
    UIPicture* key = kit.Panel("Key", 120, 60, 70, 70, {1, 1, 1, 1});
    key->icon = "key";
    Draw();
    int cyan = 0, gold = 0;
    // The pictures are 70 pixels square, spanning rows 25 to 95 and x 5 to 75 and 85 to 155.
    // Splitting at x = 80 keeps the two counts apart.
    for (int y = 25; y < 95; ++y)
        for (int x = 0; x < W; ++x)
        {
            Rgb p = At(x, y);
            if (x < 80) cyan += p.b > 150 && p.g > 150 && p.r < 120;
            if (x >= 80) gold += p.r > 200 && p.g > 150 && p.b < 120;
        }
    EXPECT_GT(cyan, 300) << "the gem is cyan";
    EXPECT_GT(gold, 200) << "the key is gold";
    ExpectNear(At(2, 60), {0, 0, 0}, 2, "clear around the icons");
}

TEST_F(Render, AModelTurnsInsideItsRectangleDepthTestedAndTheWorldCameraSkipsIt)
{
    // A box on the UI layer right in front of the world camera: the camera must not draw it.
    SceneObject* stray = Shape("cube", {0, 0, 5}, {1, 1, 0, 1}, Vector3(3.0f));
    stray->layer = UIModel::UI_LAYER;
    KitCanvas kit(world);
    UIPicture* frame = kit.Panel("Frame", 40, 60, 80, 120, {0, 0, 0, 0});
    SceneObject* holder = frame->Object();
    auto* model = holder->AddComponent<UIModel>();
    // Spin and tilt are zeroed so that the frame run below does not turn the model away from the
    // pixels being checked.
    model->spin = 0.0f;
    model->tilt = {0, 0, 0};
    // In front (towards the player) a red box, behind it a larger green ball: depth must keep the
    // box on top though the ball is drawn after it.
    SceneObject* box = Shape("cube", {0, 0, 0}, {1, 0, 0, 1}, Vector3(1.0f));
    box->transform.SetParent(&holder->transform, false);
    // Along the holder's z axis the box spans 0.7 to 1.7 and the ball -1.5 to 0.5, so they do not
    // cut into each other. The ball's radius of 1 is twice the box's half width, which leaves
    // green showing around it.
    box->transform.SetLocalPosition({0, 0, 1.2f});
    SceneObject* ball = Shape("sphere", {0, 0, 0}, {0, 1, 0, 1}, Vector3(2.0f));
    ball->transform.SetParent(&holder->transform, false);
    ball->transform.SetLocalPosition({0, 0, -0.5f});
    // Shape sets no layer, so this is called once both children hang under the holder.
    model->KeepOnUiLayer();
    world.Frame(1.0f / 60.0f);
    Draw();
    ExpectNear(At(40, 60), {255, 0, 0}, 3, "the front box, over the ball behind it");
    int green = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 80; ++x)
            green += At(x, y).g > 200 && At(x, y).r < 50;
    EXPECT_GT(green, 100) << "the ball shows round the box";
    ExpectNear(At(120, 60), {0, 0, 0}, 2, "nothing of it outside its rectangle, nor the stray box");
}

TEST_F(Render, AnOutlineKeepsWhiteTextReadableOnAWhiteBackground)
{
    camera->SetEnabled(false);
    KitCanvas kit(world);
    kit.Panel("Backdrop", W / 2.0f, H / 2.0f, W, H, {1, 1, 1, 1});
    SceneObject* label = world.CreateObject("Label");
    label->transform.SetParent(&kit.canvas->transform, false);
    auto* r = label->AddComponent<UIRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    auto* text = label->AddComponent<UIText>();
    text->text = "GEMS";
    text->fontSize = 48;
    text->color = {1, 1, 1, 1};
    auto darkPixels = [&]
    {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += At(x, y).r < 80 && At(x, y).b > At(x, y).r;
        return n;
    };
    Draw();
    EXPECT_EQ(darkPixels(), 0) << "white on white, nothing to see";
    text->outline = 3;
    text->outlineColor = {0.1f, 0.1f, 0.3f, 1};
    Draw();
    EXPECT_GT(darkPixels(), 200) << "the outline draws round the letters";
    // The letters themselves stay on top of their outline.
    text->color = {1, 0, 0, 1};
    Draw();
    int red = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            red += At(x, y).r > 200 && At(x, y).g < 60 && At(x, y).b < 60;
    EXPECT_GT(red, 200);
}

TEST(Shapes, EveryThreadSeesTheSameMeshes)
{
    // The table is shared by the whole process; a lookup must never write to it (the thread
    // sanitizer build checks the reads race with nothing).
    const char* names[] = {"sphere", "cube", "capsule", "cylinder", "cone", "torus", "plane", "quad"};
    std::vector<const Mesh*> here;
    for (const char* n : names)
        here.push_back(BuiltinShape(n));
    // The four lists exist before a thread starts and the outer vector is not resized afterwards,
    // so the references stay valid. Each thread writes only to its own list, which leaves the
    // shape table as the only library data they share.
    std::vector<std::vector<const Mesh*>> seen(4);
    std::vector<std::thread> threads;
    for (auto& list : seen)
        threads.emplace_back(
            [&list, &names]
            {
                for (const char* n : names)
                    list.push_back(BuiltinShape(n));
            });
    // The lists may be read only after their threads have finished.
    for (std::thread& t : threads)
        t.join();
    for (const auto& list : seen)
        EXPECT_EQ(list, here);
}

TEST(GlProgramDialect, EsShadersStateTheirVersionAndFragmentPrecision)
{
    const std::string fragment =
        GlProgram::EsDialect("#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1); }\n", true);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with both lines. The flag passed to EsDialect marks a fragment shader, and the
    // vertex result below has no precision line.
    EXPECT_EQ(fragment.rfind("#version 300 es\nprecision highp float;\n", 0), 0u) << fragment;
    EXPECT_EQ(fragment.find("330"), std::string::npos) << "one version line only";
    EXPECT_NE(fragment.find("void main() { c = vec4(1); }"), std::string::npos);
    const std::string vertex = GlProgram::EsDialect("#version 330 core\nvoid main() {}\n", false);
    EXPECT_EQ(vertex, "#version 300 es\nvoid main() {}\n");
}

TEST_F(Render, AWindowDimDarkensTheSceneAndWhatIsUnderItButNotWhatComesAfter)
{
    camera->backgroundColor = {0.2f, 0.4f, 0.6f, 0.5f};
    Shape("cube", {0, 0, 5}, {1, 0, 0, 1}, Vector3(3.0f));
    const Color dim{0.05f, 0.06f, 0.16f, 0.6f};
    // The colour expected under the dim: 0.4 of what was there plus 0.6 of the dim's own colour.
    // Pure red becomes 255 * 0.4 + 0.05 * 0.6 * 255, about 110, with 9 of green and 24 of blue.
    auto dimmed = [&](Rgb c)
    {
        auto mix = [&](int v, float d)
        { return static_cast<int>(std::lround(v * (1.0f - dim.a) + d * dim.a * 255.0f)); };
        return Rgb{mix(c.r, dim.r), mix(c.g, dim.g), mix(c.b, dim.b)};
    };
    struct Case
    {
        const char* what;
        bool panelUnder; // a widget under the dim: the dim is blended over it and the scene
    };
    for (const Case& c : {Case{"the dim alone, folded into the scene", false},
                          Case{"a panel under the dim, blended over both", true}})
    {
        KitCanvas kit(world);
        if (c.panelUnder) kit.Panel("Under", 10, 110, 20, 20, {0, 1, 0, 1});
        kit.Panel("Dim", W / 2.0f, H / 2.0f, W, H, dim);
        kit.Panel("Over", 150, 110, 20, 20, {1, 1, 1, 1});
        world.Frame(1.0f / 60.0f);
        Draw();
        // An alpha below 1 in the scene tint shows that the dim was folded into the scene. With a
        // panel beneath it, the dim has to be drawn as a widget, since tinting the scene alone
        // would leave the panel bright.
        EXPECT_EQ(view.Renderer().Lists().ui.sceneTint.a < 1.0f, !c.panelUnder) << c.what;
        ExpectNear(At(W / 2, H / 2), dimmed({255, 0, 0}), 2, c.what);
        // The cube ends near row 105, so row 117 shows the background, (0.2, 0.4, 0.6) * 255 =
        // (51, 102, 153).
        ExpectNear(At(W / 2, H - 3), dimmed({51, 102, 153}), 2, c.what);
        if (c.panelUnder) ExpectNear(At(10, 10), dimmed({0, 255, 0}), 2, c.what);
        ExpectNear(At(150, 10), {255, 255, 255}, 2, c.what);
        // The canvas is destroyed and a frame run before the next case, so that its picture holds
        // only its own panels.
        world.Destroy(kit.canvas);
        world.Frame(1.0f / 60.0f);
    }
}

TEST_F(Render, LikeLayersOfManyCardsShareDrawsAndOverlapsKeepTheirOrder)
{
    camera->SetEnabled(false);
    // A card: a rounded back with a soft shadow, a rounded face on it.
    auto card = [&](KitCanvas& kit, float x, float y, Color face)
    {
        UIPicture* back = kit.Panel("Back", x, y, 30, 30, {0.5f, 0.5f, 0.5f, 1});
        back->cornerRadius = 6;
        back->shadow = 3;
        back->shadowOffset = {0, -3};
        back->shadowColor = {0, 0, 0, 0.5f};
        kit.Panel("Face", x, y, 20, 20, face)->cornerRadius = 4;
    };
    auto drawsFor = [&](int cards)
    {
        KitCanvas kit(world);
        // Three cards to a row, 50 pixels apart. Their backs are 30 wide, so even with the shadows
        // no card touches another and drawing them layer by layer cannot change the picture.
        for (int i = 0; i < cards; ++i)
            card(kit, 25.0f + 50.0f * (i % 3), 35.0f + 50.0f * (i / 3), {1, 0, 0, 1});
        world.Frame(1.0f / 60.0f);
        Draw();
        int draws = DrawCalls();
        world.Destroy(kit.canvas);
        world.Frame(1.0f / 60.0f);
        return draws;
    };
    // Two counts are compared instead of fixing a number, so the test still holds if a single card
    // comes to need more or fewer draws.
    EXPECT_EQ(drawsFor(6), drawsFor(2)) << "every card's back in the same draws, then every face";

    // The second card's back overlaps the first card's face, and is drawn after it: it stays on top.
    KitCanvas kit(world);
    // The first face spans x 30 to 50 and the second back 45 to 75, so they overlap from 45 to 50.
    // Drawing both backs before both faces, as is possible for separate cards, would show red at x
    // = 47 instead of grey.
    card(kit, 40, 60, {1, 0, 0, 1});
    card(kit, 60, 60, {0, 0, 1, 1});
    world.Frame(1.0f / 60.0f);
    Draw();
    ExpectNear(At(40, 60), {255, 0, 0}, 2, "the first face");
    ExpectNear(At(47, 60), {128, 128, 128}, 2, "the second back over the first face");
    ExpectNear(At(49, 60), {128, 128, 128}, 2, "the second back over the first face's edge");
    ExpectNear(At(60, 60), {0, 0, 255}, 2, "the second face");
}
