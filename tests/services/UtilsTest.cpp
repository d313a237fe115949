// The maker's utilities: the toast through the host's UI thread and its plug-in, the layer setter
// and the random helpers.

#include "platform/core/Random.h"
#include "tests/services/ServicesFixture.h"

#include <nlohmann/json.hpp>
#include <set>

using namespace sq;
using vastrel::Utils;

namespace
{
class UtilsTest : public ServicesFixture
{
};

TEST_F(UtilsTest, ToastsGoThroughTheUiThreadAndThePluginStartsOnce)
{
    std::string message = "Need more key";
    Utils::Toast(message);
    // The toast is shown later by a task on the UI thread; changing the text here proves that the
    // task kept its own copy.
    message = "changed after the call";
    // The first toast creates the plug-in and gives it the activity before handing over the task.
    EXPECT_EQ(HostMethods(),
              (std::vector<std::string>{"<init>", "SetActivity(object#1)", "runOnUiThread(task)"}));
    EXPECT_TRUE(trace.OfKind("toast").empty()) << "shown before the call returned";
    // The host is pumped at the start of the frame, and that is when the waiting task runs.
    Frames(1);
    auto toasts = trace.OfKind("toast");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]["text"], "Need more key");
    EXPECT_EQ(host->ToastText(), "Need more key");

    trace.Clear();
    Utils::Toast("Thank for rating!");
    // The plug-in from the first toast is kept, so only the task is handed over.
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"runOnUiThread(task)"});
    Frames(1);
    EXPECT_EQ(trace.OfKind("toast").at(0)["text"], "Thank for rating!");
}

TEST_F(UtilsTest, WithoutThePluginNoToastAndTheNextToastTriesAgain)
{
    DesktopHostOptions options;
    options.utilsPlugin = false;
    // Replaces the fixture's host with one that lacks the plug-in class, before any toast has been
    // asked for.
    Start(options);
    Utils::Toast("a");
    Utils::Toast("b");
    Frames(2);
    EXPECT_TRUE(trace.OfKind("toast").empty());
    EXPECT_FALSE(Utils::PluginReady);
    int attempts = 0;
    // rfind from position 0 matches only at the start of the line.
    for (const auto& line : LogLines())
        attempts += line.rfind("Utility plug-in unavailable", 0) == 0;
    EXPECT_EQ(attempts, 2);

    // There is nothing to check without a host; the call just has to return.
    HostBridge::SetCurrent(nullptr);
    Utils::Toast("no host");
}

TEST_F(UtilsTest, ANewHostGetsItsOwnPluginAndVibrator)
{
    Utils::Toast("one");
    Taptic::Light();
    DesktopHost second;
    HostBridge::SetCurrent(&second);
    // Drops the calls made to the first host, so the list below holds the second host's alone.
    trace.Clear();
    Utils::Toast("two");
    Taptic::Light();
    // Both the plug-in and the vibrator are fetched again: handles from the first host mean
    // nothing to the second.
    EXPECT_EQ(HostMethods(), (std::vector<std::string>{"<init>", "SetActivity(object#1)",
                                                       "runOnUiThread(task)", "getSystemService(vibrator)"}));
    EXPECT_EQ(trace.OfKind("haptic").size(), 2u);
    // The second host is a local object, so the current pointer must leave it before it is
    // destroyed.
    HostBridge::SetCurrent(host.get());
}

TEST_F(UtilsTest, LayersAreSetDepthFirstDownTheTree)
{
    // A null root is accepted and does nothing.
    Utils::SetLayerRecursively(nullptr, 5);
    SceneObject* root = world.CreateObject("Skin");
    SceneObject* child = world.CreateObject("Body");
    SceneObject* grandchild = world.CreateObject("Head");
    SceneObject* sibling = world.CreateObject("Arm");
    child->transform.SetParent(&root->transform, false);
    sibling->transform.SetParent(&root->transform, false);
    grandchild->transform.SetParent(&child->transform, false);
    // An inactive object must get the layer too, or it would come back on the wrong one.
    sibling->SetActive(false);
    SceneObject* outside = world.CreateObject("Other");
    Utils::SetLayerRecursively(root, 5);
    for (SceneObject* o : {root, child, grandchild, sibling})
        EXPECT_EQ(o->layer, 5) << o->name;
    EXPECT_EQ(outside->layer, 0);
}

TEST(Utils, RandomAndVectorHelpers)
{
    World world;
    world.MakeCurrent();
    Random::InitState(7);
    // The seed is fixed, so the draws repeat from run to run; 200 of them are ample to see both
    // signs.
    std::set<int> signs;
    for (int i = 0; i < 200; ++i)
        signs.insert(Utils::RandomSign());
    EXPECT_EQ(signs, (std::set<int>{-1, 1}));

    const std::array<Vector2, 3> triangle = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)};
    float sumX = 0;
    for (int i = 0; i < 10000; ++i)
    {
        Vector2 p = Utils::RandomWithinTriangle(triangle);
        ASSERT_GE(p.x, 0.0f);
        ASSERT_GE(p.y, 0.0f);
        // The third side of the triangle is x + y = 1; the margin allows for rounding.
        ASSERT_LE(p.x + p.y, 1.0f + 1e-6f);
        sumX += p.x;
    }
    // Drawing x evenly and then y in what is left would also stay inside, but would give a mean of
    // 0.5.
    EXPECT_NEAR(sumX / 10000, 1.0f / 3.0f, 0.02f); // uniform: the centroid
    EXPECT_EQ(Utils::Vector3XZ(Vector3(1, 2, 3)), Vector2(1, 3));
    EXPECT_TRUE(Utils::MobilePlatform());
}
} // namespace
