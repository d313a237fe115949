/*
 * Builds object trees from JSON templates and scenes and checks their fields, references and
 * nested templates, and that a bad file is refused with a logged message and leaves no objects
 * behind. Most tests write files into a scratch directory that the world's resources read from,
 * load one by its path without extension, and then look at the instance or the prototype. A test
 * component offers fields of many kinds through its visitor method, and a second visitor turns a
 * whole tree into text, so that trees built in two ways can be compared as strings. Curves are
 * also tested without any file. The fixture makes its world current and sets the resource root
 * before a test loads anything.
 */
#include "platform/template/Template.h"

#include "platform/json/JsonTree.h"
#include "platform/math/Curve.h"
#include "platform/physics/TriggerVolume.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/trace/Trace.h"
#include "tests/support/ScratchDir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace sq;

namespace
{
class Holder : public ComponentT<Holder>
{
public:
    static constexpr const char* TYPE = "Holder";
    float speed = 1;
    int count = 0;
    Vector3 offset{0};
    std::vector<Vector3> points;
    std::vector<bool> flags;
    std::vector<Color> colors;
    Curve curve;
    Ref<SceneObject> target;
    Ref<TriggerVolume> volume;
    // The names given here are the keys used in the JSON, and a key not listed is refused as an
    // unknown field. Loader and Describer both go through this list, so a new member must be added
    // here to be read and to be compared.
    void Fields(FieldVisitor& v) override
    {
        v.Field("speed", speed);
        v.Field("count", count);
        v.Field("offset", offset);
        v.Field("points", points);
        v.Field("flags", flags);
        v.Field("colors", colors);
        // The visitor gets the bare key list, so a curve is written in JSON as an array of [time,
        // value] pairs.
        v.Field("curve", curve.keys);
        v.Field("target", target);
        v.Field("volume", volume);
    }
};
// Templates name their components by text, so the type must be registered before "type":"Holder"
// can be built.
SQ_REGISTER_COMPONENT(Holder)

// Everything a built tree holds, fields included, floats by their bits.
class Describer : public FieldVisitor
{
public:
    // Grows across calls: one Describer can walk several roots and hold them all in one text.
    std::string out;

    // Goes depth first, the object before its children, and closes each object with a brace. The
    // nesting is thus part of the text, and a child hung under another parent gives a different
    // one.
    void Tree(const SceneObject& o)
    {
        out +=
            "{" + o.name + " " + std::to_string(o.ActiveSelf()) + " " + std::to_string(o.layer) + " " + o.tag;
        Vec(o.transform.LocalPosition());
        Quat(o.transform.LocalRotation());
        Vec(o.transform.LocalScale());
        for (const auto& c : o.Components())
        {
            out += " <";
            out += c->TypeName();
            // The component calls back into the overrides below, one for each field, in the order
            // its Fields lists them. A Holder with speed 2.5 starts as "<Holder
            // speed=1075838976,".
            c->Fields(*this);
            out += ">";
        }
        for (Transform* child : o.transform.Children())
            Tree(*child->Owner());
        out += "}";
    }

    // Named returns the output string itself, so the value is appended right behind the equals
    // sign.
    void Value(const char* name, bool& v) override { Named(name) += std::to_string(v); }
    void Value(const char* name, int& v) override { Named(name) += std::to_string(v); }
    void Value(const char* name, float& v) override
    {
        Named(name);
        Float(v);
    }
    void Value(const char* name, std::string& v) override { Named(name) += v; }
    void Value(const char* name, Vector2& v) override
    {
        Named(name);
        Float(v.x);
        Float(v.y);
    }
    void Value(const char* name, Vector3& v) override
    {
        Named(name);
        Vec(v);
    }
    void Value(const char* name, Quaternion& v) override
    {
        Named(name);
        Quat(v);
    }
    void Value(const char* name, Color& v) override
    {
        Named(name);
        Col(v);
    }
    void Value(const char* name, std::vector<int>& v) override
    {
        Named(name);
        for (int i : v)
            out += std::to_string(i) + ",";
    }
    void Value(const char* name, std::vector<float>& v) override
    {
        Named(name);
        for (float f : v)
            Float(f);
    }
    void Value(const char* name, std::vector<std::string>& v) override
    {
        Named(name);
        for (const auto& e : v)
            out += e + ",";
    }
    void Value(const char* name, std::vector<Vector3>& v) override
    {
        Named(name);
        for (const auto& e : v)
            Vec(e);
    }
    void Value(const char* name, std::vector<bool>& v) override
    {
        Named(name);
        for (bool b : v)
            out += b ? "1" : "0";
    }
    void Value(const char* name, std::vector<Vector2>& v) override
    {
        Named(name);
        for (const auto& e : v)
        {
            Float(e.x);
            Float(e.y);
        }
    }
    void Value(const char* name, std::vector<Color>& v) override
    {
        Named(name);
        for (const auto& e : v)
            Col(e);
    }
    // References are written as paths because the trees to compare live in different worlds, where
    // addresses never match.
    void ObjectRef(const char* name, Ref<SceneObject>& ref) override
    {
        Named(name) += ref ? ref->Path() : "none";
    }
    void ObjectRefList(const char* name, std::vector<Ref<SceneObject>>& refs) override
    {
        Named(name);
        for (auto& r : refs)
            out += (r ? r->Path() : "none") + ",";
    }
    // The slot brings the reference along with the function that reads it, so one override serves
    // references to different component types.
    void ComponentRef(const char* name, ComponentRefSlot slot) override
    {
        Named(name);
        Comp(slot.get(slot.ref));
    }
    void ComponentRefList(const char* name, ComponentRefListSlot slot) override
    {
        Named(name);
        for (size_t i = 0; i < slot.size(slot.list); ++i)
        {
            // Each element is wrapped as a single slot again and then read like a lone reference.
            ComponentRefSlot one = slot.at(slot.list, i);
            Comp(one.get(one.ref));
        }
    }

private:
    // Writes the separator, the name and the equals sign, and hands back the output for the caller
    // to append to.
    std::string& Named(const char* name)
    {
        out += " ";
        out += name;
        out += "=";
        return out;
    }
    // The bit pattern makes the comparison exact: 1.0f becomes 1065353216, and two floats that
    // differ in the last bit, or 0 and -0, give different texts. Printing decimals could hide
    // that. memcpy reads the bits without breaking the aliasing rules.
    void Float(float f)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        out += std::to_string(bits) + ",";
    }
    void Vec(const Vector3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Quat(const Quaternion& q)
    {
        Float(q.x);
        Float(q.y);
        Float(q.z);
        Float(q.w);
    }
    void Col(const Color& c)
    {
        Float(c.r);
        Float(c.g);
        Float(c.b);
        Float(c.a);
    }
    // The path alone would not tell which component of an object is meant, so the type name goes
    // in front of it.
    void Comp(Component* c)
    {
        if (!c)
        {
            out += "none,";
            return;
        }
        out += c->TypeName();
        out += "@" + c->Object()->Path() + ",";
    }
};

// A null template gets a text of its own. Two refused loads therefore compare equal, while a
// refused one never matches a built one.
std::string Describe(const Template* t)
{
    if (!t) return "not loaded";
    Describer d;
    for (SceneObject* root : t->Roots())
        d.Tree(*root);
    return d.out;
}

// The order of members matters: dir is read from scratch, so scratch has to be constructed first,
// and the world, declared last, is destroyed before both.
struct TemplateFixture : ::testing::Test
{
    ScratchDir scratch;
    std::filesystem::path dir = scratch.Path();
    World world;
    TemplateFixture()
    {
        world.MakeCurrent();
        world.CreateScene("Main");
        std::filesystem::create_directories(dir / "Scenes");
        world.resources().SetRoot(dir);
    }
    // Takes a resource path without extension, creates its directories and replaces any earlier
    // file. The stream is a temporary that closes at the end of its statement, so the text is on
    // disk before the next load.
    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((dir / path).parent_path());
        std::ofstream(dir / (path + ".json")) << text;
    }
};
} // namespace

TEST_F(TemplateFixture, BuildsTreeWithFieldsReferencesAndNestedTemplates)
{
    Write("Parts/Box", R"({"name":"Box","layer":10,"components":[{"type":"TriggerVolume","size":[2,2,2]}]})");
    // The references stand before the children they point to, so they can only be resolved once
    // the whole tree exists. "Arm/Hand" is looked up from the template's root. "Crate" names an
    // object, and the field receives the TriggerVolume on it. The nested Box gets its name and
    // position from here and keeps its own layer and size.
    Write("Thing", R"({"name":"Thing","position":[1,2,3],
        "components":[{"type":"Holder","speed":2.5,"count":3,"points":[[0,0,0],[0,0,10]],
                       "target":"Arm/Hand","volume":"Crate"}],
        "children":[{"name":"Arm","children":[{"name":"Hand","active":false}]},
                    {"template":"Parts/Box","name":"Crate","position":[0,0,5]}]})");
    const Template* tpl = world.resources().LoadTemplate(world, "Thing");
    ASSERT_NE(tpl, nullptr);
    SceneObject* o = tpl->Instantiate(world);
    auto* h = o->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->points.size(), 2u);
    ASSERT_TRUE(h->target);
    EXPECT_EQ(h->target->Path(), "Thing/Arm/Hand");
    // Hand is inactive, which must not keep a reference from finding it.
    EXPECT_FALSE(h->target->ActiveInHierarchy());
    ASSERT_TRUE(h->volume);
    EXPECT_EQ(h->volume->Object()->name, "Crate");
    EXPECT_EQ(h->volume->Object()->layer, 10);
    EXPECT_FLOAT_EQ(h->volume->size.x, 2.0f);
    EXPECT_FLOAT_EQ(h->volume->Object()->transform.Position().z, 8.0f); // the root sits at z 3
    // A second instance is independent of the first.
    SceneObject* o2 = tpl->Instantiate(world);
    // Were the reference copied as it stands, both instances would point at the same Hand.
    EXPECT_NE(o2->GetComponent<Holder>()->target.Get(), h->target.Get());
}

TEST_F(TemplateFixture, BadTemplatesFailWithOneLineNamingFileObjectAndField)
{
    // expect is a part of the message, not all of it: the path of the object, then the component
    // and field, then the problem. The objects' path starts at the template's root, as in "T/C".
    // The count 4294967296 is 2 to the 32nd, which cut down to 32 bits would pass as 0.
    struct Case
    {
        const char* text;
        const char* expect;
    } cases[] = {
        {R"({"name":"T", "components":[{"type":"Holder","speed":"fast"}]})",
         "T: Holder.speed: expected a number"},
        {R"({"name":"T", "children":[{"name":"C","components":[{"type":"Nope"}]}]})",
         "T/C: components: unknown component type \"Nope\""},
        {R"({"name":"T", "components":[{"type":"Holder","target":"Missing/Thing"}]})",
         "T: Holder.target: no object at \"Missing/Thing\""},
        {R"({"name":"T", "components":[{"type":"Holder","count":1.5}]})",
         "T: Holder.count: expected an integer"},
        {R"({"name":"T", "components":[{"type":"Holder","sped":1}]})", "T: Holder.sped: unknown field"},
        {R"({"name":"T", "children":[{"name":"C","layer":32}]})",
         "T/C: object.layer: expected a layer number 0 to 31, got the number 32"},
        {R"({"name":"T", "components":[{"type":"Holder","count":4294967296}]})",
         "T: Holder.count: integer out of range"},
        {R"({"name":"T", "children":[{"template":"Nowhere"}]})", "template: \"Nowhere\" could not be loaded"},
        {R"({"name":"T", )", "invalid JSON"},
        {R"({"name":"T", "components":[{"type":"Holder","flags":[true, 1]}]})",
         "T: Holder.flags: expected an array of true or false"},
        {R"({"name":"T", "components":[{"type":"Holder","curve":[[0, 1, 2]]}]})",
         "T: Holder.curve: expected an array of 2 numbers"},
        {R"({"name":"T", "components":[{"type":"Holder","colors":["red"]}]})",
         "T: Holder.colors: expected a colour"},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        // Each case gets a file name of its own, Bad0, Bad1 and so on, so no load can be answered
        // with what an earlier case left in this world.
        std::string path = "Bad" + std::to_string(i++);
        Write(path, c.text);
        // A new capture for each case, so that the last log line belongs to this load.
        TraceCapture capture;
        // Some cases fail after part of the tree can exist, for instance in a child of T. The
        // count has to come back to this number.
        size_t before = world.ObjectCount();
        EXPECT_EQ(world.resources().LoadTemplate(world, path), nullptr) << c.text;
        EXPECT_EQ(world.ObjectCount(), before) << "half-built objects left behind: " << c.text;
        auto logs = capture.OfKind("log");
        // Stops the test here, since back() on an empty list is undefined.
        ASSERT_FALSE(logs.empty()) << c.text;
        std::string msg = logs.back()["msg"];
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        EXPECT_NE(msg.find(path + ".json"), std::string::npos) << msg;
    }
}

TEST_F(TemplateFixture, ScenesLoadInALaterFrameAndUnloadByName)
{
    // In a scene the target may be another root: A points to B, which is listed after it.
    Write("Scenes/Level",
          R"({"objects":[{"name":"A","components":[{"type":"Holder","target":"B"}]},{"name":"B"}]})");
    UseSceneFiles(world);
    TraceCapture capture;
    world.LoadScene("Level", LoadSceneMode::Additive);
    EXPECT_FALSE(world.IsSceneLoaded("Level"));
    // LoadScene only asks for the load and a later frame carries it out, which is why the checks
    // stand on both sides of this call. Unloading below follows the same pattern.
    world.Frame(1 / 60.f);
    ASSERT_TRUE(world.IsSceneLoaded("Level"));
    SceneObject* a = world.FindByPath("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetComponent<Holder>()->target.Get(), world.FindByPath("B"));
    world.UnloadScene("Level");
    world.Frame(1 / 60.f);
    EXPECT_FALSE(world.IsSceneLoaded("Level"));
    EXPECT_EQ(world.FindByPath("A"), nullptr);
    // Taken before the attempt to load "Missing", so only the add and the unload of Level are
    // counted.
    auto scenes = capture.OfKind("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0]["op"], "add");
    EXPECT_EQ(scenes[1]["op"], "unload");
    bool failed = true;
    world.LoadScene("Missing", LoadSceneMode::Additive, [&](bool ok) { failed = !ok; });
    world.Frame(1 / 60.f);
    EXPECT_TRUE(failed);
}

TEST_F(TemplateFixture, ListsOfFlagsColoursAndCurveKeysRead)
{
    // Colours come in two forms, a hex string and an array of channels. "#ff0000" must give red 1,
    // and the three numbers end in blue 1.
    Write("Lists", R"({"name":"Lists","components":[{"type":"Holder","flags":[true,false,true],
        "colors":["#ff0000",[0,0.5,1]],"curve":[[0,0],[0.5,1],[1,0]]}]})");
    const Template* tpl = world.resources().LoadTemplate(world, "Lists");
    ASSERT_NE(tpl, nullptr);
    auto* h = tpl->Instantiate(world)->GetComponent<Holder>();
    EXPECT_EQ(h->flags, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(h->colors.size(), 2u);
    EXPECT_FLOAT_EQ(h->colors[0].r, 1.0f);
    EXPECT_FLOAT_EQ(h->colors[1].b, 1.0f);
    // 0.5 is exactly the time of the middle key, so its value 1 must come out.
    EXPECT_FLOAT_EQ(h->curve.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(h->curve.Evaluate(0.0f), 0.0f);
    // 2.0 lies past the last key at time 1, whose value 0 is held.
    EXPECT_FLOAT_EQ(h->curve.Evaluate(2.0f), 0.0f);
}

TEST_F(TemplateFixture, EachWorldReadsItsFilesAgainButATextIsParsedOncePerProcess)
{
    // The speeds used are single digits, so all versions of the file have the same length.
    const auto thing = [](const char* speed)
    { return std::string(R"({"name":"Thing","components":[{"type":"Holder","speed":)") + speed + "}]}"; };
    // Reads the original that the template holds, with no instance made. A failed load gives -1,
    // so the comparison reports it instead of a null pointer being followed.
    const auto speedIn = [](World& w)
    {
        const Template* tpl = w.resources().LoadTemplate(w, "Thing");
        return tpl ? tpl->Prototype()->GetComponent<Holder>()->speed : -1.0f;
    };
    Write("Thing", thing("2"));
    EXPECT_FLOAT_EQ(speedIn(world), 2.0f);
    {
        World next;
        next.resources().SetRoot(dir);
        EXPECT_EQ(next.resources().LoadParsedJson("Thing"), world.resources().LoadParsedJson("Thing"));
        EXPECT_FLOAT_EQ(speedIn(next), 2.0f);
    }
    // Changed between two worlds, to a text of the same length within the same clock tick.
    Write("Thing", thing("3"));
    {
        World next;
        next.resources().SetRoot(dir);
        // A cache that went by length and time stamp would still answer 2 here; only the content
        // tells the two texts apart.
        EXPECT_FLOAT_EQ(speedIn(next), 3.0f);
    }
    // The same resource name under another root. A cache that went by the name alone would answer
    // with a speed from the first directory.
    ScratchDir otherAssets;
    std::ofstream(otherAssets.Path() / "Thing.json") << thing("4");
    {
        World next;
        next.resources().SetRoot(otherAssets.Path());
        EXPECT_FLOAT_EQ(speedIn(next), 4.0f);
    }
    EXPECT_FLOAT_EQ(speedIn(world), 2.0f); // a world keeps what it built
}

TEST(Curve, HoldsTheEndsAndPassesSmoothlyThroughItsKeys)
{
    Curve flat;
    EXPECT_FLOAT_EQ(flat.Evaluate(0.3f), 1.0f); // the default is the constant 1
    Curve none;
    // A curve without keys must act like the default one instead of reading a first key that is
    // not there.
    none.keys.clear();
    EXPECT_FLOAT_EQ(none.Evaluate(0.3f), 1.0f);
    // Rises from 0 to the peak 1 at time 0.5 and falls back to 0, so times before, on and between
    // keys can all be tried.
    Curve bump;
    bump.keys = {{0, 0}, {0.5f, 1}, {1, 0}};
    EXPECT_FLOAT_EQ(bump.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(bump.Evaluate(0.5f), 1.0f);
    // Symmetric keys give a symmetric curve that rises before the peak and stays below it.
    EXPECT_NEAR(bump.Evaluate(0.25f), bump.Evaluate(0.75f), 1e-6f);
    // Straight lines would give 0.5 here and 0.9 at 0.45. The bounds leave room for a rounded
    // shape but not for one that reaches past the peak early.
    EXPECT_GT(bump.Evaluate(0.25f), 0.3f);
    EXPECT_LT(bump.Evaluate(0.45f), 1.0f);
    Curve line;
    // The slope is 2, so time 0.25 must give 0.5.
    line.keys = {{0, 0}, {1, 2}};
    EXPECT_NEAR(line.Evaluate(0.25f), 0.5f, 1e-6f); // two keys make a straight line
    EXPECT_TRUE(line.Sorted());
    // The times now run from 1 down to 0, which Sorted has to notice.
    line.keys = {{1, 0}, {0, 2}};
    EXPECT_FALSE(line.Sorted());
}

// The flat tree's way and the general parser's way build the same originals from every shipped file,
// and refuse the same files.
TEST(TemplateWays, EveryShippedFileBuildsTheSameBothWays)
{
    // Each way gets its own world, so the originals of one, nested templates included, cannot be
    // handed to the other.
    World general, quick;
    int built = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SQ_ASSETS_DIR))
    {
        if (entry.path().extension() != ".json") continue;
        std::string path =
            std::filesystem::relative(entry.path(), SQ_ASSETS_DIR).replace_extension().generic_string();
        // Tests whether the path starts with "Scenes/". It works on every platform because
        // generic_string writes forward slashes. Both loaders are told, as a scene file holds a
        // list of objects instead of one root.
        const bool sceneFile = path.rfind("Scenes/", 0) == 0;
        const std::string text = ReadFileBytes(entry.path());
        // The flat parser has to accept every shipped file within the depth limit; a file it
        // cannot parse ends the test.
        std::optional<JsonTree> tree = JsonTree::Parse(text, Resources::MAX_RESOURCE_DEPTH);
        ASSERT_TRUE(tree) << path;
        std::string error;
        // Two worlds are alive at once, so each is made current right before it builds.
        general.MakeCurrent();
        auto byGeneral = TemplateLoader::Load(general, "general:" + path, entry.path().string(),
                                              nlohmann::json::parse(text), sceneFile, error);
        quick.MakeCurrent();
        auto byTree =
            TemplateLoader::TryLoad(quick, "quick:" + path, entry.path().string(), *tree, sceneFile);
        // Both may refuse a file, but only together. The error text comes from the general way, as
        // the quick one reports none.
        EXPECT_EQ(byTree != nullptr, byGeneral != nullptr) << path << ": " << error;
        EXPECT_EQ(Describe(byTree.get()), Describe(byGeneral.get())) << path;
        built += byGeneral != nullptr;
    }
    // Without this a wrong or empty asset directory would pass, with nothing compared.
    EXPECT_GT(built, 100);
}

// A file the quick way gives up on is read again the general way, which names the problem; no
// line is logged twice, nested loads that fail included.
TEST_F(TemplateFixture, AFailedLoadLogsEachLineOnce)
{
    Write("Loop/A", R"({"name":"A","children":[{"template":"Loop/B"}]})");
    Write("Loop/B", R"({"name":"B","children":[{"template":"Loop/A"}]})");
    Write("Nest/Bad", R"({"name":"Bad","components":[{"type":"Holder","speed":"fast"}]})");
    Write("Nest/User", R"({"name":"User","children":[{"template":"Nest/Bad"}]})");
    Write("Chain/0", R"({"name":"End"})");
    // Each file includes the one before it, and file 0 ends the chain. With a limit of 3 the files
    // would run from 0 to 4, and loading 4 would pass through four includes, one more than the
    // limit. Each include then fails and logs its line, four in all.
    for (size_t i = 1; i <= Resources::MAX_TEMPLATE_CHAIN + 1; ++i)
        Write("Chain/" + std::to_string(i),
              R"({"name":"C","children":[{"template":"Chain/)" + std::to_string(i - 1) + R"("}]})");
    // Repeats the key "name" and also has an unknown field, yet a single line may be logged.
    Write("Twice", R"({"name":"T","name":"U","components":[{"type":"Holder","sped":1}]})");
    struct Case
    {
        std::string path;
        // The exact number of log lines. Nest/User gives 2: one for the bad field in Nest/Bad and
        // one from User for the template it could not load.
        size_t lines;
    } cases[] = {
        {"Loop/A", 3}, // A includes itself; B cannot load A; A cannot load B
        {"Nest/User", 2},
        // each link of the chain names the one it could not load
        {"Chain/" + std::to_string(Resources::MAX_TEMPLATE_CHAIN + 1), Resources::MAX_TEMPLATE_CHAIN + 1},
        {"Twice", 1},
    };
    for (const Case& c : cases)
    {
        TraceCapture capture;
        EXPECT_EQ(world.resources().LoadTemplate(world, c.path), nullptr) << c.path;
        std::vector<std::string> lines;
        for (const auto& log : capture.OfKind("log"))
            lines.push_back(log["msg"]);
        EXPECT_EQ(lines.size(), c.lines) << c.path;
        // adjacent_find sees only equal neighbours, so the lines are sorted first to bring repeats
        // together.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << c.path;
    }
}
