#include "platform/template/Template.h"

#include "platform/json/StrictJson.h"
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
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Register(const std::string& type, Factory factory)
{
    m_factories[type] = factory;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) const
{
    auto it = m_factories.find(type);
    return it == m_factories.end() ? nullptr : it->second();
}

void UseSceneFiles(World& world)
{
    world.SetSceneBuilder(
        [](World& w, Scene& scene, const std::string& name)
        {
            const Template* t = w.resources().LoadScene(w, name);
            if (!t) return false;
            t->InstantiateInto(w, scene);
            return true;
        },
        [&world](const std::string& name) { return world.resources().Exists("Scenes/" + name, ".json"); });
}

SceneObject* Template::Instantiate(World& world, Transform* parent) const
{
    SceneObject* proto = Prototype();
    return proto ? world.Instantiate(*proto, parent, false) : nullptr;
}

std::vector<SceneObject*> Template::InstantiateInto(World& world, Scene& scene) const
{
    std::vector<const SceneObject*> originals(m_roots.begin(), m_roots.end());
    return world.InstantiateRoots(originals, &scene);
}

namespace
{
struct LoadError
{
    std::string message;
};

struct PendingRef
{
    std::string path;
    std::string where; // object path and field for the error line
    bool isObject;
    Ref<SceneObject>* objectRef;
    ComponentRefSlot slot;
};

struct LoadContext
{
    World& world;
    std::string file;
    std::vector<SceneObject*> tops; // the roots the reference paths start from
    bool sceneFile;
    std::vector<PendingRef> refs;
    std::vector<SceneObject*> created; // roots of everything built, for clean-up on failure
    std::vector<const json*> seen;     // the keys the current field reader has found
};

[[noreturn]] void Fail(const LoadContext& ctx, const std::string& objectPath, const std::string& what)
{
    throw LoadError{ctx.file + ": " + (objectPath.empty() ? std::string("<root>") : objectPath) + ": " +
                    what};
}

class JsonFieldReader : public FieldVisitor
{
public:
    // One reader at a time per load: the found keys are kept in the load's own list.
    JsonFieldReader(LoadContext& ctx, const json& obj, const std::string& objectPath, const std::string& type)
        : m_ctx(ctx), m_obj(obj), m_objectPath(objectPath), m_type(type)
    {
        m_ctx.seen.clear();
        if (obj.is_object())
            for (auto it = obj.begin(); it != obj.end(); ++it)
                m_keys |= KeyBit(it.key());
    }

    void Value(const char* name, bool& v) override
    {
        if (const json* j = Get(name)) v = Require(name, StrictJson::Bool(*j));
    }
    void Value(const char* name, int& v) override
    {
        if (const json* j = Get(name)) v = ReadInt(name, *j);
    }
    void Value(const char* name, float& v) override
    {
        if (const json* j = Get(name)) v = ReadFloat(name, *j);
    }
    void Value(const char* name, std::string& v) override
    {
        if (const json* j = Get(name)) v = Require(name, StrictJson::String(*j));
    }
    void Value(const char* name, Vector2& v) override
    {
        if (const json* j = Get(name))
        {
            auto a = ReadFloats(name, *j, 2, 2);
            v = {a[0], a[1]};
        }
    }
    void Value(const char* name, Vector3& v) override
    {
        if (const json* j = Get(name)) v = ReadVec3(name, *j);
    }
    void Value(const char* name, Quaternion& v) override
    {
        if (const json* j = Get(name)) v = Euler(ReadVec3(name, *j));
    }
    void Value(const char* name, Color& v) override
    {
        if (const json* j = Get(name)) v = ReadColor(name, *j);
    }
    void Value(const char* name, std::vector<int>& v) override
    {
        ReadList(name, v, [&](const json& e) { return ReadInt(name, e); });
    }
    void Value(const char* name, std::vector<float>& v) override
    {
        ReadList(name, v, [&](const json& e) { return ReadFloat(name, e); });
    }
    void Value(const char* name, std::vector<std::string>& v) override
    {
        ReadList(name, v,
                 [&](const json& e)
                 {
                     if (!e.is_string()) Bad(name, "expected an array of strings");
                     return e.get<std::string>();
                 });
    }
    void Value(const char* name, std::vector<Vector3>& v) override
    {
        ReadList(name, v, [&](const json& e) { return ReadVec3(name, e); });
    }
    void Value(const char* name, std::vector<bool>& v) override
    {
        ReadList(name, v,
                 [&](const json& e)
                 {
                     if (!e.is_boolean()) Bad(name, "expected an array of true or false");
                     return e.get<bool>();
                 });
    }
    void Value(const char* name, std::vector<Vector2>& v) override
    {
        ReadList(name, v,
                 [&](const json& e)
                 {
                     auto a = ReadFloats(name, e, 2, 2);
                     return Vector2{a[0], a[1]};
                 });
    }
    void Value(const char* name, std::vector<Color>& v) override
    {
        ReadList(name, v, [&](const json& e) { return ReadColor(name, e); });
    }
    void ObjectRef(const char* name, Ref<SceneObject>& ref) override
    {
        if (const json* j = Get(name)) AddRef(name, *j, true, &ref, {});
    }
    void ObjectRefList(const char* name, std::vector<Ref<SceneObject>>& refs) override
    {
        if (const json* j = Get(name))
        {
            RequireArray(name, *j);
            refs.assign(j->size(), Ref<SceneObject>());
            for (size_t i = 0; i < j->size(); ++i)
                AddRef(name, (*j)[i], true, &refs[i], {});
        }
    }
    void ComponentRef(const char* name, ComponentRefSlot slot) override
    {
        if (const json* j = Get(name)) AddRef(name, *j, false, nullptr, slot);
    }
    void ComponentRefList(const char* name, ComponentRefListSlot slot) override
    {
        if (const json* j = Get(name))
        {
            RequireArray(name, *j);
            slot.resize(slot.list, j->size());
            for (size_t i = 0; i < j->size(); ++i)
                AddRef(name, (*j)[i], false, nullptr, slot.at(slot.list, i));
        }
    }

    void CheckUnknown() const
    {
        // Every key that a field asked for was found once, so a count tells whether any is left.
        size_t known = m_ctx.seen.size();
        if (auto t = m_obj.find("type"); t != m_obj.end() && !Seen(&*t)) ++known;
        if (known == m_obj.size()) return;
        for (auto it = m_obj.begin(); it != m_obj.end(); ++it)
            if (it.key() != "type" && !Seen(&*it))
                Fail(m_ctx, m_objectPath, m_type + "." + it.key() + ": unknown field");
    }

private:
    // A key's first byte and length folded to one of 64 bits: most fields a component lists are
    // absent from its object, and the bit alone tells nearly all of them, without a search.
    static uint64_t KeyBit(std::string_view key)
    {
        const unsigned first = key.empty() ? 0u : static_cast<unsigned char>(key[0]);
        return uint64_t(1) << ((first * 7u + key.size()) & 63u);
    }
    const json* Get(const char* name)
    {
        const std::string_view key(name);
        if (!(m_keys & KeyBit(key))) return nullptr;
        auto it = m_obj.find(key);
        if (it == m_obj.end()) return nullptr;
        if (!Seen(&*it)) m_ctx.seen.push_back(&*it);
        return &*it;
    }
    bool Seen(const json* value) const
    {
        for (const json* v : m_ctx.seen)
            if (v == value) return true;
        return false;
    }
    [[noreturn]] void Bad(const char* name, const std::string& what) const
    {
        Fail(m_ctx, m_objectPath, m_type + "." + name + ": " + what);
    }
    void RequireArray(const char* name, const json& j) const
    {
        if (!j.is_array()) Bad(name, "expected an array");
    }
    // Every list field reads the same way: an array, each entry by `readOne`, which names the
    // field in its error.
    template <class T, class ReadOne>
    void ReadList(const char* name, std::vector<T>& v, const ReadOne& readOne)
    {
        if (const json* j = Get(name))
        {
            RequireArray(name, *j);
            v.clear();
            v.reserve(j->size());
            for (const auto& e : *j)
                v.push_back(readOne(e));
        }
    }
    // Template errors keep their short forms: "expected an integer", "integer out of range".
    template <typename T> T Require(const char* name, const StrictJson::Result<T>& r) const
    {
        if (r) return r.value;
        if (r.problem == StrictJson::Problem::OutOfRange)
            Bad(name, (std::is_floating_point_v<T> ? "number" : "integer") + std::string(" out of range"));
        Bad(name, "expected " + r.expected);
    }
    int ReadInt(const char* name, const json& j) const { return Require(name, StrictJson::Int32(j)); }
    float ReadFloat(const char* name, const json& j) const
    {
        return static_cast<float>(Require(name, StrictJson::Number(j)));
    }
    // At most four numbers, the longest a vector or colour has: no list is allocated for them.
    struct Floats
    {
        float v[4] = {};
        size_t count = 0;
        float operator[](size_t i) const { return v[i]; }
        size_t size() const { return count; }
    };
    Floats ReadFloats(const char* name, const json& j, size_t minCount, size_t maxCount) const
    {
        if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
            Bad(name, "expected an array of " + std::to_string(minCount) +
                          (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers");
        Floats out;
        for (const auto& e : j)
            out.v[out.count++] = ReadFloat(name, e);
        return out;
    }
    Vector3 ReadVec3(const char* name, const json& j) const
    {
        auto a = ReadFloats(name, j, 3, 3);
        return {a[0], a[1], a[2]};
    }
    Color ReadColor(const char* name, const json& j) const
    {
        if (j.is_string())
        {
            std::string s = j.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
            {
                auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
                return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
            }
            Color named;
            if (!s.empty() && s[0] != '#' && UIPalette::Find(m_ctx.world.resources(), s, named)) return named;
            Bad(name, "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or a name of the palette " +
                          std::string(UIPalette::PATH) + " (\"Name\" or \"Name/alpha\"), got \"" + s + "\"");
        }
        auto a = ReadFloats(name, j, 3, 4);
        return {a[0], a[1], a[2], a.size() == 4 ? a[3] : 1.0f};
    }
    void AddRef(const char* name, const json& j, bool isObject, Ref<SceneObject>* objectRef,
                ComponentRefSlot slot)
    {
        if (j.is_null()) return;
        if (!j.is_string()) Bad(name, "expected an object path");
        m_ctx.refs.push_back(
            {j.get<std::string>(), m_objectPath + ": " + m_type + "." + name, isObject, objectRef, slot});
    }

    LoadContext& m_ctx;
    const json& m_obj;
    uint64_t m_keys = 0; // KeyBit of every key of the object
    const std::string& m_objectPath;
    const std::string& m_type;
};

constexpr std::string_view NODE_KEYS[] = {"name",     "active", "layer",      "tag",      "position",
                                          "rotation", "scale",  "components", "children", "template"};

bool NodeKey(std::string_view key)
{
    for (std::string_view k : NODE_KEYS)
        if (k == key) return true;
    return false;
}

void ApplyComponents(LoadContext& ctx, SceneObject* o, const json& list, const std::string& objectPath,
                     bool overrideExisting)
{
    if (!list.is_array()) Fail(ctx, objectPath, "components: expected an array");
    for (const auto& entry : list)
    {
        if (!entry.is_object()) Fail(ctx, objectPath, "components: expected an object per component");
        auto t = entry.find("type");
        if (t == entry.end() || !t->is_string()) Fail(ctx, objectPath, "components: missing \"type\"");
        std::string type = t->get<std::string>();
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
            target = o->AddComponent(std::move(c));
        }
        JsonFieldReader reader(ctx, entry, objectPath, type);
        target->Fields(reader);
        reader.CheckUnknown();
    }
}

void ApplyNodeBasics(LoadContext& ctx, SceneObject* o, const json& node, const std::string& objectPath)
{
    for (auto it = node.begin(); it != node.end(); ++it)
        if (!NodeKey(it.key())) Fail(ctx, objectPath, it.key() + ": unknown key");
    // The basics reuse the field reader so their errors read the same way.
    static const std::string OBJECT = "object";
    JsonFieldReader reader(ctx, node, objectPath, OBJECT);
    bool active = o->ActiveSelf();
    reader.Value("active", active);
    o->SetActive(active);
    if (auto layer = node.find("layer"); layer != node.end())
    {
        auto r = StrictJson::Layer(*layer);
        if (!r) Fail(ctx, objectPath, "object.layer: " + r.Message());
        o->layer = r.value;
    }
    reader.Value("tag", o->tag);
    Vector3 p = o->transform.LocalPosition();
    reader.Value("position", p);
    o->transform.SetLocalPosition(p);
    if (node.contains("rotation"))
    {
        Quaternion q;
        reader.Value("rotation", q);
        o->transform.SetLocalRotation(q);
    }
    Vector3 s = o->transform.LocalScale();
    reader.Value("scale", s);
    o->transform.SetLocalScale(s);
}

SceneObject* BuildNode(LoadContext& ctx, const json& node, SceneObject* parent, const std::string& parentPath)
{
    if (!node.is_object()) Fail(ctx, parentPath, "children: expected an object per child");
    std::string name = "Object";
    if (auto n = node.find("name"); n != node.end())
    {
        if (!n->is_string()) Fail(ctx, parentPath, "name: expected a string");
        name = n->get<std::string>();
    }
    SceneObject* o = nullptr;
    std::string objectPath;
    if (auto t = node.find("template"); t != node.end())
    {
        if (!t->is_string())
            Fail(ctx, parentPath.empty() ? name : parentPath + "/" + name,
                 "template: expected a resource path");
        std::string sub = t->get<std::string>();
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
        if (node.contains("name")) o->name = name;
        objectPath = parentPath.empty() ? o->name : parentPath + "/" + o->name;
        if (!parent) ctx.created.push_back(o);
        ApplyNodeBasics(ctx, o, node, objectPath);
        if (auto c = node.find("components"); c != node.end()) ApplyComponents(ctx, o, *c, objectPath, true);
    }
    else
    {
        if (parent)
        {
            o = ctx.world.CreatePrototype(name);
            o->transform.SetParent(&parent->transform, false);
        }
        else
        {
            o = ctx.world.CreatePrototype(name);
            ctx.created.push_back(o);
        }
        objectPath = parentPath.empty() ? name : parentPath + "/" + name;
        ApplyNodeBasics(ctx, o, node, objectPath);
        if (auto c = node.find("components"); c != node.end()) ApplyComponents(ctx, o, *c, objectPath, false);
    }
    if (auto ch = node.find("children"); ch != node.end())
    {
        if (!ch->is_array()) Fail(ctx, objectPath, "children: expected an array");
        for (const auto& child : *ch)
            BuildNode(ctx, child, o, objectPath);
    }
    return o;
}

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
            if (Transform* t = top->transform.Find(path.substr(slash + 1))) return t->Owner();
        }
    return nullptr;
}
} // namespace

std::unique_ptr<Template> TemplateLoader::Load(World& world, const std::string& path, const std::string& file,
                                               const json& doc, bool sceneFile, std::string& error)
{
    LoadContext ctx{world, file, {}, sceneFile, {}, {}, {}};
    try
    {
        if (sceneFile)
        {
            if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
                Fail(ctx, "", "objects: expected { \"objects\": [ ... ] }");
            for (const auto& node : doc["objects"])
                ctx.tops.push_back(BuildNode(ctx, node, nullptr, ""));
        }
        else
        {
            if (!doc.is_object()) Fail(ctx, "", "expected an object at the top");
            ctx.tops.push_back(BuildNode(ctx, doc, nullptr, ""));
        }
        // Reference paths are relative to the top of the file; in a template the root's own name
        // is not part of them.
        for (auto& r : ctx.refs)
        {
            SceneObject* target = ResolvePath(ctx, r.path);
            if (!target) throw LoadError{file + ": " + r.where + ": no object at \"" + r.path + "\""};
            if (r.isObject)
                r.objectRef->Reset(target);
            else
            {
                bool ok = false;
                for (const auto& c : target->Components())
                    if (r.slot.set(r.slot.ref, c.get()))
                    {
                        ok = true;
                        break;
                    }
                if (!ok)
                    throw LoadError{file + ": " + r.where + ": \"" + r.path +
                                    "\" has no component of the field's type"};
            }
        }
    }
    catch (const LoadError& e)
    {
        error = e.message;
        for (SceneObject* o : ctx.created)
            world.DestroyImmediate(o);
        return nullptr;
    }
    catch (const std::exception& e)
    {
        error = file + ": " + e.what();
        for (SceneObject* o : ctx.created)
            world.DestroyImmediate(o);
        return nullptr;
    }
    return std::make_unique<Template>(path, ctx.tops);
}
} // namespace sq
