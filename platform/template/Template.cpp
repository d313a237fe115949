/*
 * Turns template and scene JSON into prototype objects that can be copied into a world. One
 * templated builder runs over either of two JSON trees: BuildAll calls BuildNode per top object,
 * which recurses through the children and gives each component entry a JsonFieldReader that fills
 * its fields. A LoadContext shared by the whole load collects the references, resolved only once
 * all objects exist, and the roots to destroy on failure. Errors travel as exceptions, which Load
 * and TryLoad turn into a null result. The component factories, the scene builder hook and
 * Template's copying calls are here too.
 */
#include "platform/template/Template.h"

#include "platform/json/JsonTree.h"
#include "platform/json/StrictJson.h"
#include "platform/physics/Physics.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIPalette.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

namespace sq
{
using nlohmann::json;

ComponentRegistry& ComponentRegistry::Get()
{
    // Built on the first call, because static registrars in other .cpp files may run before this
    // file's own statics are initialised.
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Register(const std::string& type, Factory factory)
{
    // A second registration under the same name replaces the first.
    m_factories[type] = factory;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) const
{
    // An unknown type gives null instead of an error; ApplyComponents turns that into a message
    // naming the object.
    auto it = m_factories.find(type);
    return it == m_factories.end() ? nullptr : it->second();
}

// Hooks scene files into the world: the first callback builds a scene by name, the second only
// tells whether its file exists. For "Menu" the second asks for "Scenes/Menu" with ".json". It
// holds `world` by reference, so it must not be called after the world is gone.
void UseSceneFiles(World& world)
{
    world.SetSceneBuilder(
        [](World& w, Scene& scene, const std::string& name)
        {
            const Template* t = w.resources().LoadScene(w, name);
            // False reports the failed load to the world; nothing has been put into `scene` by
            // then.
            if (!t) return false;
            t->InstantiateInto(w, scene);
            return true;
        },
        [&world](const std::string& name) { return world.resources().Exists("Scenes/" + name, ".json"); });
}

SceneObject* Template::Instantiate(World& world, Transform* parent) const
{
    SceneObject* proto = Prototype();
    // A template without a prototype gives null, so callers have to check the result.
    return proto ? world.Instantiate(*proto, parent, false) : nullptr;
}

std::vector<SceneObject*> Template::InstantiateInto(World& world, Scene& scene) const
{
    // A vector of SceneObject* does not convert to one of const SceneObject*, so the pointers are
    // copied; the objects themselves are not.
    std::vector<const SceneObject*> originals(m_roots.begin(), m_roots.end());
    return world.InstantiateRoots(originals, &scene);
}

namespace
{
// Not derived from std::exception, so a catch of that type misses it; both load functions need a
// clause for each.
struct LoadError
{
    std::string message;
};

// The two ways a file's JSON reaches the loader. The general parser's tree gives every error
// its text; the flat tree (JsonTree) is the quick way, and the loader gives up on it at the first
// error, so that the general way says what was wrong.
struct GeneralDom
{
    using Node = json;
    bool IsObject(const json& j) const { return j.is_object(); }
    bool IsArray(const json& j) const { return j.is_array(); }
    bool IsString(const json& j) const { return j.is_string(); }
    bool IsBool(const json& j) const { return j.is_boolean(); }
    bool IsNull(const json& j) const { return j.is_null(); }
    // A scalar has size 1 in this parser and null has 0, so callers check the type before they
    // trust the count.
    size_t Size(const json& j) const { return j.size(); }
    const json& Item(const json& j, size_t i) const { return j[i]; }
    // The view points into the document's own string and lasts only as long as the document.
    // get_ref throws when the value is not a string, so IsString comes first.
    std::string_view Str(const json& j) const { return j.get_ref<const std::string&>(); }
    bool BoolOf(const json& j) const { return j.get<bool>(); }
    const json* Find(const json& j, std::string_view key) const
    {
        // Null for anything but an object, which lets BuildAll look for "objects" before it has
        // checked the type of the document.
        if (!j.is_object()) return nullptr;
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    template <class F> void ForEachKey(const json& j, const F& f) const
    {
        // Needs an object: key() throws on the iterators of other values. The reader's constructor
        // checks this before it calls.
        for (auto it = j.begin(); it != j.end(); ++it)
            f(std::string_view(it.key()), &*it);
    }
    StrictJson::Result<int> Int32(const json& j) const { return StrictJson::Int32(j); }
    StrictJson::Result<int> Layer(const json& j) const { return StrictJson::Layer(j); }
    StrictJson::Result<double> Number(const json& j) const { return StrictJson::Number(j); }
    StrictJson::Result<bool> Bool(const json& j) const { return StrictJson::Bool(j); }
    StrictJson::Result<std::string> String(const json& j) const { return StrictJson::String(j); }
};

// Offers the same members as GeneralDom, so the builder compiles against either. A call added to
// one has to be added to the other with the same meaning, or the quick and the general way would
// build different objects from one file.
struct TreeDom
{
    using Node = JsonTree::Value;
    using Kind = JsonTree::Kind;
    const JsonTree& tree;
    bool IsObject(const Node& v) const { return v.kind == Kind::Object; }
    bool IsArray(const Node& v) const { return v.kind == Kind::Array; }
    bool IsString(const Node& v) const { return v.kind == Kind::String; }
    bool IsBool(const Node& v) const { return v.kind == Kind::Bool; }
    bool IsNull(const Node& v) const { return v.kind == Kind::Null; }
    size_t Size(const Node& v) const { return v.count; }
    const Node& Item(const Node& v, size_t i) const { return tree.Item(v, i); }
    std::string_view Str(const Node& v) const { return tree.String(v); }
    bool BoolOf(const Node& v) const { return v.boolean; }
    const Node* Find(const Node& v, std::string_view key) const { return tree.Find(v, key); }
    template <class F> void ForEachKey(const Node& v, const F& f) const
    {
        for (size_t i = 0; i < v.count; ++i)
            f(tree.Key(v, i), &tree.Member(v, i));
    }
    // The general parser's strict reads, for the values they take; a refusal only needs its kind,
    // since the loader then reads the file the general way.
    template <typename T> static StrictJson::Result<T> Refused()
    {
        StrictJson::Result<T> r;
        r.problem = StrictJson::Problem::WrongType;
        return r;
    }
    template <typename T> static StrictJson::Result<T> Taken(T value)
    {
        StrictJson::Result<T> r;
        r.value = std::move(value);
        return r;
    }
    // Range-checks before narrowing to int. For Int32, 5000000000 is above 2147483647 and is
    // refused instead of wrapping; for Layer, -1 is below the minimum of 0. The upper test comes
    // first in the unsigned case, so the cast to int64_t cannot turn a huge value negative. A
    // number of any other kind is refused and left for the general way to judge.
    StrictJson::Result<int> IntIn(const Node& v, int64_t min, int64_t max) const
    {
        if (v.kind == Kind::Unsigned && v.unsignedValue <= uint64_t(max) && int64_t(v.unsignedValue) >= min)
            return Taken(int(v.unsignedValue));
        if (v.kind == Kind::Signed && v.signedValue >= min && v.signedValue <= max)
            return Taken(int(v.signedValue));
        return Refused<int>();
    }
    StrictJson::Result<int> Int32(const Node& v) const
    {
        return IntIn(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    StrictJson::Result<int> Layer(const Node& v) const { return IntIn(v, 0, Physics::LAYER_COUNT - 1); }
    StrictJson::Result<double> Number(const Node& v) const
    {
        if (!v.IsNumber()) return Refused<double>();
        const double d = v.Number();
        return StrictJson::NumberInRange(d) ? Taken(d) : Refused<double>();
    }
    StrictJson::Result<bool> Bool(const Node& v) const
    {
        return v.kind == Kind::Bool ? Taken(v.boolean) : Refused<bool>();
    }
    StrictJson::Result<std::string> String(const Node& v) const
    {
        return v.kind == Kind::String ? Taken(std::string(tree.String(v))) : Refused<std::string>();
    }
};

// A reference read from the file but not yet resolved. `isObject` tells which target is filled:
// `objectRef` when true, `slot` when false. Both lead into a component's own field, so that field
// must stay at its address until BuildAll has resolved the list.
struct PendingRef
{
    std::string path;
    std::string where; // object path and field for the error line
    bool isObject;
    Ref<SceneObject>* objectRef;
    ComponentRefSlot slot;
};

// The state of one load, passed by reference through the whole recursion. Load and TryLoad
// initialise it by position, so a new or moved member must be matched in both.
struct LoadContext
{
    World& world;
    std::string file;
    std::vector<SceneObject*> tops; // the roots the reference paths start from
    bool sceneFile;
    std::vector<PendingRef> refs;
    // A root is entered here as soon as it exists, before its fields are read, while `tops` gets
    // it only when its whole subtree is done. An error halfway therefore still finds it here.
    std::vector<SceneObject*> created; // roots of everything built, for clean-up on failure
    std::vector<const void*> seen;     // the keys the current field reader has found
};

// Never returns, so the code after a failed check can rely on what was checked. The text reads
// like "Hero.json: Hero/Arm: object.layer: ...", with "<root>" in place of an empty object path.
[[noreturn]] void Fail(const LoadContext& ctx, const std::string& objectPath, const std::string& what)
{
    throw LoadError{ctx.file + ": " + (objectPath.empty() ? std::string("<root>") : objectPath) + ": " +
                    what};
}

// Fills fields from one JSON object. A component calls Value or a Ref method for each field it
// has; a key that is absent leaves the variable untouched, so a default, or the value copied from
// a template, survives. A value of the wrong type throws and ends the load. The reader keeps
// references to the node, the path and the type name, so all three must outlive it.
template <class Dom> class JsonFieldReader : public FieldVisitor
{
public:
    using Node = typename Dom::Node;
    // One reader at a time per load: the found keys are kept in the load's own list.
    JsonFieldReader(LoadContext& ctx, const Dom& dom, const Node& obj, const std::string& objectPath,
                    const std::string& type)
        : m_ctx(ctx), m_dom(dom), m_obj(obj), m_objectPath(objectPath), m_type(type)
    {
        // Wipes the list of any earlier reader. If two were in use at once, the first would forget
        // its keys and CheckUnknown would report them as unknown.
        m_ctx.seen.clear();
        if (dom.IsObject(obj))
            dom.ForEachKey(obj, [this](std::string_view key, const Node*) { m_keys |= KeyBit(key); });
    }

    void Value(const char* name, bool& v) override
    {
        if (const Node* j = Get(name)) v = Require(name, m_dom.Bool(*j));
    }
    void Value(const char* name, int& v) override
    {
        if (const Node* j = Get(name)) v = ReadInt(name, *j);
    }
    void Value(const char* name, float& v) override
    {
        if (const Node* j = Get(name)) v = ReadFloat(name, *j);
    }
    void Value(const char* name, std::string& v) override
    {
        if (const Node* j = Get(name)) v = Require(name, m_dom.String(*j));
    }
    void Value(const char* name, Vector2& v) override
    {
        if (const Node* j = Get(name))
        {
            auto a = ReadFloats(name, *j, 2, 2);
            v = {a[0], a[1]};
        }
    }
    void Value(const char* name, Vector3& v) override
    {
        if (const Node* j = Get(name)) v = ReadVec3(name, *j);
    }
    void Value(const char* name, Quaternion& v) override
    {
        // Rotations are written in the file as three Euler angles, not as the four numbers of a
        // quaternion.
        if (const Node* j = Get(name)) v = Euler(ReadVec3(name, *j));
    }
    void Value(const char* name, Color& v) override
    {
        if (const Node* j = Get(name)) v = ReadColor(name, *j);
    }
    void Value(const char* name, std::vector<int>& v) override
    {
        ReadList(name, v, [&](const Node& e) { return ReadInt(name, e); });
    }
    void Value(const char* name, std::vector<float>& v) override
    {
        ReadList(name, v, [&](const Node& e) { return ReadFloat(name, e); });
    }
    void Value(const char* name, std::vector<std::string>& v) override
    {
        ReadList(name, v,
                 [&](const Node& e)
                 {
                     if (!m_dom.IsString(e)) Bad(name, "expected an array of strings");
                     return std::string(m_dom.Str(e));
                 });
    }
    void Value(const char* name, std::vector<Vector3>& v) override
    {
        ReadList(name, v, [&](const Node& e) { return ReadVec3(name, e); });
    }
    void Value(const char* name, std::vector<bool>& v) override
    {
        ReadList(name, v,
                 [&](const Node& e)
                 {
                     if (!m_dom.IsBool(e)) Bad(name, "expected an array of true or false");
                     return m_dom.BoolOf(e);
                 });
    }
    void Value(const char* name, std::vector<Vector2>& v) override
    {
        ReadList(name, v,
                 [&](const Node& e)
                 {
                     auto a = ReadFloats(name, e, 2, 2);
                     return Vector2{a[0], a[1]};
                 });
    }
    void Value(const char* name, std::vector<Color>& v) override
    {
        ReadList(name, v, [&](const Node& e) { return ReadColor(name, e); });
    }
    void ObjectRef(const char* name, Ref<SceneObject>& ref) override
    {
        if (const Node* j = Get(name)) AddRef(name, *j, true, &ref, {});
    }
    void ObjectRefList(const char* name, std::vector<Ref<SceneObject>>& refs) override
    {
        if (const Node* j = Get(name))
        {
            RequireArray(name, *j);
            const size_t n = m_dom.Size(*j);
            // Sized in full before any address is taken: growing the vector inside the loop could
            // move its elements and leave earlier pending references pointing at freed memory.
            refs.assign(n, Ref<SceneObject>());
            for (size_t i = 0; i < n; ++i)
                AddRef(name, m_dom.Item(*j, i), true, &refs[i], {});
        }
    }
    void ComponentRef(const char* name, ComponentRefSlot slot) override
    {
        if (const Node* j = Get(name)) AddRef(name, *j, false, nullptr, slot);
    }
    void ComponentRefList(const char* name, ComponentRefListSlot slot) override
    {
        if (const Node* j = Get(name))
        {
            RequireArray(name, *j);
            const size_t n = m_dom.Size(*j);
            // The list's element type is hidden behind the slot's functions, so resizing and
            // element access go through them. As with object lists, the full size is set before
            // the first element's slot is taken.
            slot.resize(slot.list, n);
            for (size_t i = 0; i < n; ++i)
                AddRef(name, m_dom.Item(*j, i), false, nullptr, slot.at(slot.list, i));
        }
    }

    // Has to run after the component has asked for all its fields, since a key counts as known
    // only once it was looked up. With the keys type, speed and mass, two found fields plus "type"
    // make 3, equal to the size, and the slower walk that names the culprit is skipped.
    void CheckUnknown() const
    {
        // Every key that a field asked for was found once, so a count tells whether any is left.
        size_t known = m_ctx.seen.size();
        // "type" is read by ApplyComponents and not through Get, so it is added by hand, unless a
        // component has a field of that name and it was counted already.
        if (const Node* t = m_dom.Find(m_obj, "type"); t && !Seen(t)) ++known;
        if (known == m_dom.Size(m_obj)) return;
        m_dom.ForEachKey(m_obj,
                         [this](std::string_view key, const Node* value)
                         {
                             if (key != "type" && !Seen(value))
                                 Fail(m_ctx, m_objectPath,
                                      m_type + "." + std::string(key) + ": unknown field");
                         });
    }

private:
    // A key's first byte and length folded to one of 64 bits: most fields a component lists are
    // absent from its object, and the bit alone tells nearly all of them, without a search.
    static uint64_t KeyBit(std::string_view key)
    {
        // For "tag", 't' is 116, so 116 * 7 + 3 = 815 and the low six bits give bit 47; "type"
        // gives bit 48. Two keys may share a bit, which costs only a needless search, while a
        // clear bit proves that the key is absent.
        const unsigned first = key.empty() ? 0u : static_cast<unsigned char>(key[0]);
        return uint64_t(1) << ((first * 7u + key.size()) & 63u);
    }
    const Node* Get(const char* name)
    {
        const std::string_view key(name);
        if (!(m_keys & KeyBit(key))) return nullptr;
        const Node* found = m_dom.Find(m_obj, key);
        if (!found) return nullptr;
        // Entered once even if a field is asked for twice, because CheckUnknown compares the
        // number of entries with the number of keys.
        if (!Seen(found)) m_ctx.seen.push_back(found);
        return found;
    }
    // Compares addresses, not contents: two keys with equal values are still different nodes. This
    // holds because the tree does not change during the load.
    bool Seen(const void* value) const
    {
        for (const void* v : m_ctx.seen)
            if (v == value) return true;
        return false;
    }
    [[noreturn]] void Bad(const char* name, const std::string& what) const
    {
        Fail(m_ctx, m_objectPath, m_type + "." + name + ": " + what);
    }
    void RequireArray(const char* name, const Node& j) const
    {
        if (!m_dom.IsArray(j)) Bad(name, "expected an array");
    }
    // Every list field reads the same way: an array, each entry by `readOne`, which names the
    // field in its error.
    template <class T, class ReadOne>
    void ReadList(const char* name, std::vector<T>& v, const ReadOne& readOne)
    {
        if (const Node* j = Get(name))
        {
            RequireArray(name, *j);
            const size_t n = m_dom.Size(*j);
            // The file's list replaces the old one entirely, and an empty array empties it;
            // nothing is merged with defaults or with a template's entries.
            v.clear();
            v.reserve(n);
            for (size_t i = 0; i < n; ++i)
                v.push_back(readOne(m_dom.Item(*j, i)));
        }
    }
    // Template errors keep their short forms: "expected an integer", "integer out of range".
    template <typename T> T Require(const char* name, const StrictJson::Result<T>& r) const
    {
        // Returns the value or throws. Results refused by TreeDom carry no `expected` text, which
        // does no harm since TryLoad drops the message.
        if (r) return r.value;
        if (r.problem == StrictJson::Problem::OutOfRange)
            Bad(name, (std::is_floating_point_v<T> ? "number" : "integer") + std::string(" out of range"));
        Bad(name, "expected " + r.expected);
    }
    int ReadInt(const char* name, const Node& j) const { return Require(name, m_dom.Int32(j)); }
    float ReadFloat(const char* name, const Node& j) const
    {
        return static_cast<float>(Require(name, m_dom.Number(j)));
    }
    // At most four numbers, the longest a vector or colour has: no list is allocated for them.
    struct Floats
    {
        float v[4] = {};
        size_t count = 0;
        float operator[](size_t i) const { return v[i]; }
        size_t size() const { return count; }
    };
    // `maxCount` must not exceed 4, the size of the fixed array, as the loop writes without a
    // check of its own. With limits 3 and 4 the error says "3 to 4 numbers"; with 2 and 2 it says
    // just "2 numbers".
    Floats ReadFloats(const char* name, const Node& j, size_t minCount, size_t maxCount) const
    {
        if (!m_dom.IsArray(j) || m_dom.Size(j) < minCount || m_dom.Size(j) > maxCount)
            Bad(name, "expected an array of " + std::to_string(minCount) +
                          (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers");
        Floats out;
        for (size_t i = 0; i < m_dom.Size(j); ++i)
            out.v[out.count++] = ReadFloat(name, m_dom.Item(j, i));
        return out;
    }
    Vector3 ReadVec3(const char* name, const Node& j) const
    {
        auto a = ReadFloats(name, j, 3, 3);
        return {a[0], a[1], a[2]};
    }
    // Takes a hex string, a palette name or an array of three or four numbers. Where the hex or
    // array form leaves out alpha, it is 1.
    Color ReadColor(const char* name, const Node& j) const
    {
        if (m_dom.IsString(j))
        {
            std::string s(m_dom.Str(j));
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
            {
                // The digits were checked above: each pair is read by hand, with no string made.
                const auto digit = [&](size_t i)
                { return s[i] <= '9' ? s[i] - '0' : (s[i] | 0x20) - 'a' + 10; };
                // Joins two hex digits and scales 0..255 to 0..1: "80" is 8 * 16 + 0 = 128, or
                // about 0.502. Setting bit 0x20 turns 'F' into 'f', so both cases give 15.
                auto byte = [&](size_t i)
                { return static_cast<float>(digit(i) * 16 + digit(i + 1)) / 255.0f; };
                // Index 0 is the '#', so the pairs start at 1, 3, 5 and 7. "#FF800040" becomes 1,
                // 0.502, 0 and alpha 0.251.
                return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
            }
            Color named;
            // Text that starts with '#' was meant as a hex code, so a malformed one goes straight
            // to the error and is never looked up as a name.
            if (!s.empty() && s[0] != '#' && UIPalette::Find(m_ctx.world.resources(), s, named)) return named;
            Bad(name, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or a name of the palette " +
                          std::string(UIPalette::PATH) + " (\"Name\" or \"Name/alpha\"), got \"" + s + "\"");
        }
        auto a = ReadFloats(name, j, 3, 4);
        return {a[0], a[1], a[2], a.size() == 4 ? a[3] : 1.0f};
    }
    // Only records the reference, since the object it names may come later in the file. Exactly
    // one of `objectRef` and `slot` is meaningful, as `isObject` says.
    void AddRef(const char* name, const Node& j, bool isObject, Ref<SceneObject>* objectRef,
                ComponentRefSlot slot)
    {
        // null records nothing: a single field keeps what it held, and a list entry stays as the
        // resize left it.
        if (m_dom.IsNull(j)) return;
        if (!m_dom.IsString(j)) Bad(name, "expected an object path");
        // The place is written out now because the reader and its path are gone by the time the
        // reference is resolved.
        m_ctx.refs.push_back({std::string(m_dom.Str(j)), m_objectPath + ": " + m_type + "." + name, isObject,
                              objectRef, slot});
    }

    LoadContext& m_ctx;
    const Dom& m_dom;
    const Node& m_obj;
    uint64_t m_keys = 0; // KeyBit of every key of the object
    const std::string& m_objectPath;
    const std::string& m_type;
};

// The whole vocabulary of an object node. A key that BuildNode or ApplyNodeBasics learns to read
// must be added here too, or files that use it are rejected.
constexpr std::string_view NODE_KEYS[] = {"name",     "active", "layer",      "tag",      "position",
                                          "rotation", "scale",  "components", "children", "template"};

bool NodeKey(std::string_view key)
{
    for (std::string_view k : NODE_KEYS)
        if (k == key) return true;
    return false;
}

// Adds or updates the components listed for one object, in file order. With `overrideExisting`,
// used for an instance of a template, an entry goes to the first component of its type and changes
// just the fields it names; a type the instance lacks is added. Without it, each entry makes a new
// component, so two entries of one type give two.
template <class Dom>
void ApplyComponents(LoadContext& ctx, const Dom& dom, SceneObject* o, const typename Dom::Node& list,
                     const std::string& objectPath, bool overrideExisting)
{
    using Node = typename Dom::Node;
    if (!dom.IsArray(list)) Fail(ctx, objectPath, "components: expected an array");
    for (size_t i = 0; i < dom.Size(list); ++i)
    {
        const Node& entry = dom.Item(list, i);
        if (!dom.IsObject(entry)) Fail(ctx, objectPath, "components: expected an object per component");
        const Node* t = dom.Find(entry, "type");
        if (!t || !dom.IsString(*t)) Fail(ctx, objectPath, "components: missing \"type\"");
        std::string type(dom.Str(*t));
        Component* target = nullptr;
        if (overrideExisting)
            for (const auto& c : o->Components())
                if (type == c->TypeName())
                {
                    target = c.get();
                    break;
                }
        if (!target)
        {
            std::unique_ptr<Component> c = ComponentRegistry::Get().Create(type);
            if (!c) Fail(ctx, objectPath, "components: unknown component type \"" + type + "\"");
            // The object takes ownership here; `target` is a plain pointer to what it now holds.
            target = o->AddComponent(std::move(c));
        }
        JsonFieldReader<Dom> reader(ctx, dom, entry, objectPath, type);
        // The component drives the reading: it names its fields to the reader, which fills them in
        // place. The check for unknown keys works only after this call.
        target->Fields(reader);
        reader.CheckUnknown();
    }
}

template <class Dom>
void ApplyNodeBasics(LoadContext& ctx, const Dom& dom, SceneObject* o, const typename Dom::Node& node,
                     const std::string& objectPath)
{
    // Stands in for CheckUnknown, which would reject "children" or "components" here, since those
    // are read without the reader. It runs before anything is applied to the object.
    dom.ForEachKey(node,
                   [&](std::string_view key, const typename Dom::Node*)
                   {
                       if (!NodeKey(key)) Fail(ctx, objectPath, std::string(key) + ": unknown key");
                   });
    // The basics reuse the field reader so their errors read the same way.
    static const std::string OBJECT = "object";
    JsonFieldReader<Dom> reader(ctx, dom, node, objectPath, OBJECT);
    // Each property starts from the object's current value and is written back, so an instance of
    // a template keeps whatever its node does not mention.
    bool active = o->ActiveSelf();
    reader.Value("active", active);
    o->SetActive(active);
    // Read apart from the other fields because a layer has a narrower range than an int: the
    // reader's int Value would let 1000 or -1 through.
    if (const auto* layer = dom.Find(node, "layer"))
    {
        auto r = dom.Layer(*layer);
        if (!r) Fail(ctx, objectPath, "object.layer: " + r.Message());
        o->layer = r.value;
    }
    reader.Value("tag", o->tag);
    Vector3 p = o->transform.LocalPosition();
    reader.Value("position", p);
    o->transform.SetLocalPosition(p);
    // Unlike position and scale, `q` does not start from the object's value, so writing it without
    // the key would wipe the rotation that came from a template.
    if (dom.Find(node, "rotation"))
    {
        Quaternion q;
        reader.Value("rotation", q);
        o->transform.SetLocalRotation(q);
    }
    Vector3 s = o->transform.LocalScale();
    reader.Value("scale", s);
    o->transform.SetLocalScale(s);
}

// Builds one object and everything below it, then returns it. `parent` is null for a top object,
// which is then entered in `created`; a child needs no entry, as it hangs below a root that has
// one. A node with "template" starts as a copy of that template and is then overridden; any other
// starts empty.
template <class Dom>
SceneObject* BuildNode(LoadContext& ctx, const Dom& dom, const typename Dom::Node& node, SceneObject* parent,
                       const std::string& parentPath)
{
    using Node = typename Dom::Node;
    if (!dom.IsObject(node)) Fail(ctx, parentPath, "children: expected an object per child");
    std::string name = "Object";
    const Node* n = dom.Find(node, "name");
    if (n)
    {
        if (!dom.IsString(*n)) Fail(ctx, parentPath, "name: expected a string");
        name = dom.Str(*n);
    }
    // The path is unknown until the final name is, so errors in the template branch build theirs
    // from the parent path and the name in the file.
    SceneObject* o = nullptr;
    std::string objectPath;
    if (const Node* t = dom.Find(node, "template"))
    {
        if (!dom.IsString(*t))
            Fail(ctx, parentPath.empty() ? name : parentPath + "/" + name,
                 "template: expected a resource path");
        std::string sub(dom.Str(*t));
        // The quick way gives up before a load that would only log a refusal, so that the
        // general way logs it once.
        if constexpr (std::is_same_v<Dom, TreeDom>)
            if (ctx.world.resources().RefusesNested(sub)) throw LoadError{};
        // Checked first so a missing template is one error line, this one, naming the user.
        if (!ctx.world.resources().HasTemplate(sub) && !ctx.world.resources().Exists(sub, ".json"))
            Fail(ctx, parentPath.empty() ? name : parentPath + "/" + name,
                 "template: \"" + sub + "\" could not be loaded: no such resource");
        const Template* tpl = ctx.world.resources().LoadTemplate(ctx.world, sub);
        if (!tpl || !tpl->Prototype())
            Fail(ctx, parentPath.empty() ? name : parentPath + "/" + name,
                 "template: \"" + sub + "\" could not be loaded");
        if (parent)
            o = ctx.world.Instantiate(*tpl->Prototype(), &parent->transform, false);
        else
            o = ctx.world.InstantiateRoots({tpl->Prototype()}, ctx.world.PrototypeScene()).front();
        // Without "name" the copy keeps the name of the template's root, so the path is taken from
        // the object. An unnamed child of "Hero" made from a template whose root is "Sword" has
        // the path "Hero/Sword", while an error raised before this point says "Hero/Object".
        if (n) o->name = name;
        objectPath = parentPath.empty() ? o->name : parentPath + "/" + o->name;
        // Must come before the fields are applied: they can throw, and the clean-up destroys only
        // what is listed.
        if (!parent) ctx.created.push_back(o);
        ApplyNodeBasics(ctx, dom, o, node, objectPath);
        if (const Node* c = dom.Find(node, "components")) ApplyComponents(ctx, dom, o, *c, objectPath, true);
    }
    else
    {
        if (parent)
        {
            o = ctx.world.CreatePrototype(name);
            // Attached at once, so that if a field below fails, the object is already under a root
            // that the clean-up knows.
            o->transform.SetParent(&parent->transform, false);
        }
        else
        {
            o = ctx.world.CreatePrototype(name);
            ctx.created.push_back(o);
        }
        objectPath = parentPath.empty() ? name : parentPath + "/" + name;
        ApplyNodeBasics(ctx, dom, o, node, objectPath);
        if (const Node* c = dom.Find(node, "components")) ApplyComponents(ctx, dom, o, *c, objectPath, false);
    }
    if (const Node* ch = dom.Find(node, "children"))
    {
        if (!dom.IsArray(*ch)) Fail(ctx, objectPath, "children: expected an array");
        // For an instance of a template these children come in addition to those copied from it;
        // none is matched by name or replaced.
        for (size_t i = 0; i < dom.Size(*ch); ++i)
            BuildNode(ctx, dom, dom.Item(*ch, i), o, objectPath);
    }
    return o;
}

// Finds an object by its path, or null. In a template the path starts below the single root, and
// "" or "." means the root itself. In a scene the first part names a top object: "A/B/C" looks for
// "B/C" under a top named "A".
SceneObject* ResolvePath(const LoadContext& ctx, const std::string& path)
{
    if (!ctx.sceneFile)
    {
        SceneObject* root = ctx.tops.front();
        if (path.empty() || path == ".") return root;
        Transform* t = root->transform.Find(path);
        return t ? t->Owner() : nullptr;
    }
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (SceneObject* top : ctx.tops)
        if (top->name == first)
        {
            if (slash == std::string::npos) return top;
            // When the rest is not found the search goes on, because several top objects may have
            // the same name and a later one may hold the path.
            if (Transform* t = top->transform.Find(path.substr(slash + 1))) return t->Owner();
        }
    return nullptr;
}

// Builds the originals of `doc`; a thrown LoadError or other exception leaves the clean-up and the
// error text to the caller.
template <class Dom> void BuildAll(LoadContext& ctx, const Dom& dom, const typename Dom::Node& doc)
{
    if (ctx.sceneFile)
    {
        const auto* objects = dom.Find(doc, "objects");
        if (!dom.IsObject(doc) || !objects || !dom.IsArray(*objects))
            Fail(ctx, "", "objects: expected { \"objects\": [ ... ] }");
        for (size_t i = 0; i < dom.Size(*objects); ++i)
            ctx.tops.push_back(BuildNode(ctx, dom, dom.Item(*objects, i), nullptr, ""));
    }
    else
    {
        if (!dom.IsObject(doc)) Fail(ctx, "", "expected an object at the top");
        ctx.tops.push_back(BuildNode(ctx, dom, doc, nullptr, ""));
    }
    // Reference paths are relative to the top of the file; in a template the root's own name
    // is not part of them.
    for (auto& r : ctx.refs)
    {
        // All objects exist by now, so a reference may point forwards, backwards or to its own
        // object.
        SceneObject* target = ResolvePath(ctx, r.path);
        if (!target) throw LoadError{ctx.file + ": " + r.where + ": no object at \"" + r.path + "\""};
        if (r.isObject)
            r.objectRef->Reset(target);
        else
        {
            bool ok = false;
            // `set` accepts a component only if its type fits the field, and stores it in that
            // case; the first fit in component order wins when an object has several.
            for (const auto& c : target->Components())
                if (r.slot.set(r.slot.ref, c.get()))
                {
                    ok = true;
                    break;
                }
            if (!ok)
                throw LoadError{ctx.file + ": " + r.where + ": \"" + r.path +
                                "\" has no component of the field's type"};
        }
    }
}

// Leaves the pending references pointing into destroyed components, so the context must not be
// used for resolving afterwards.
void DestroyCreated(World& world, const LoadContext& ctx)
{
    for (SceneObject* o : ctx.created)
        world.DestroyImmediate(o);
}
} // namespace

// The general way: on failure it destroys what was built, puts the reason into `error` and returns
// null. On success `error` is not touched, so callers go by the result and not by the text.
std::unique_ptr<Template> TemplateLoader::Load(World& world, const std::string& path, const std::string& file,
                                               const json& doc, bool sceneFile, std::string& error)
{
    LoadContext ctx{world, file, {}, sceneFile, {}, {}, {}};
    try
    {
        BuildAll(ctx, GeneralDom{}, doc);
    }
    catch (const LoadError& e)
    {
        error = e.message;
        DestroyCreated(world, ctx);
        return nullptr;
    }
    catch (const std::exception& e)
    {
        // These come from outside the loader's own checks, such as the JSON library, so only the
        // file can be named and not the object.
        error = file + ": " + e.what();
        DestroyCreated(world, ctx);
        return nullptr;
    }
    return std::make_unique<Template>(path, ctx.tops);
}

// The quick way: null means only that this tree did not load, with no reason given. Everything
// built is destroyed first, so a second attempt the general way starts without leftovers in the
// world.
std::unique_ptr<Template> TemplateLoader::TryLoad(World& world, const std::string& path,
                                                  const std::string& file, const JsonTree& tree,
                                                  bool sceneFile)
{
    LoadContext ctx{world, file, {}, sceneFile, {}, {}, {}};
    try
    {
        BuildAll(ctx, TreeDom{tree}, tree.Root());
    }
    catch (const std::exception&)
    {
        // The text of the error is dropped on purpose, as the general way words it in full.
        DestroyCreated(world, ctx);
        return nullptr;
    }
    catch (const LoadError&)
    {
        DestroyCreated(world, ctx);
        return nullptr;
    }
    return std::make_unique<Template>(path, ctx.tops);
}
} // namespace sq
