#pragma once
// Templates: scene object trees stored as JSON and instantiated by copy.
//
//   { "name": "Gem", "active": true, "layer": 10, "tag": "",
//     "position": [0, 0, 0], "rotation": [0, 90, 0] (Euler degrees), "scale": [1, 1, 1],
//     "components": [ { "type": "Gem", "value": 5, "visual": "Model" } ],
//     "children": [ { "name": "Model", ... },
//                   { "template": "Effects/Sparkle", "name": "Fx", "position": [0, 1, 0],
//                     "components": [ { "type": "Sparkle", "rate": 3 } ] } ] }
//
// A child with "template" is an instance of another template; its "components" entries override
// fields of the instance root's component of that type (or add one). A reference field holds the
// slash path of an object from the top of the file ("" is the template root; in a scene file the
// first name is a root); a component reference finds the field's type on that object.
// A scene file is { "objects": [ node, ... ] }.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace sq
{
class World;
class SceneObject;
class Scene;
class Transform;
class JsonTree;

class Template
{
public:
    Template(std::string path, std::vector<SceneObject*> roots)
        : m_path(std::move(path)), m_roots(std::move(roots))
    {
    }
    const std::string& Path() const { return m_path; }
    // The original of a single-root template.
    SceneObject* Prototype() const { return m_roots.empty() ? nullptr : m_roots.front(); }
    const std::vector<SceneObject*>& Roots() const { return m_roots; }
    SceneObject* Instantiate(World& world, Transform* parent = nullptr) const;
    // Copies every root into `scene` (scene files).
    std::vector<SceneObject*> InstantiateInto(World& world, Scene& scene) const;

private:
    std::string m_path;
    std::vector<SceneObject*> m_roots;
};

// Makes the world build each screen scene from its file "Scenes/<Name>" in the resources.
void UseSceneFiles(World& world);

class TemplateLoader
{
public:
    // Builds the originals of a template or scene file in the world's template scene.
    // Returns null and sets `error` (one line naming file, object path and field) on failure;
    // nothing half-built is left behind.
    static std::unique_ptr<Template> Load(World& world, const std::string& path, const std::string& file,
                                          const nlohmann::json& doc, bool sceneFile, std::string& error);
    // The same from the flat tree of the file, for a file that loads: null, with nothing left
    // behind, at anything Load would refuse, so that Load, given the general parser's tree, says
    // what it was. Built this way, the originals are the same objects in the same order.
    static std::unique_ptr<Template> TryLoad(World& world, const std::string& path, const std::string& file,
                                             const JsonTree& tree, bool sceneFile);
};
} // namespace sq
